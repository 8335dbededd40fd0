#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The recording of the current lesson: header values, the extreme channel-1
// sample values and the analysis block (the first samples of channel 1, at
// most m_maxAnalysisLength of them). Arrays are empty until Open succeeds.
class CWavPara {
public:
    CWavPara();
    virtual ~CWavPara();
    CWavPara(const CWavPara&) = delete;
    CWavPara& operator=(const CWavPara&) = delete;

    // Result codes: 0 success, 1 sample arrays not allocated, 2 cannot open or
    // header tag missing, 4 channel count not 1 or 2, 5 bits per sample not 16.
    int Open(const std::string& path);
    bool FillAnalysisSamples();
    bool FillPlaySamples();
    // Returns 3 (and changes nothing) when m_sampleFreq is 0, else 0.
    int SetDisplayRange(int lowFreq, int highFreq, double dbLow, double dbHigh);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    std::vector<double> m_analysisSamples;
    std::vector<int16_t> m_playSamples;
    std::FILE* m_file = nullptr;
    int16_t m_maxSample = 0;
    int16_t m_minSample = 0;
    int m_maxAnalysisLength = 441000;
    int m_analysisLength = 0;
    int m_totalLength = 0;
    float m_noiseParameter = 1.0e-5f;
    int m_sampleFreq = 0;
    int m_quantBit = 0;
    int m_channelCount = 1;
    int m_lowFreq = 0;
    int m_highFreq = 0;
    double m_dbLow = 0.0;
    double m_dbHigh = 0.0;

private:
    std::vector<int16_t> m_keptSamples; // channel-1 samples the Fill operations copy from
};
