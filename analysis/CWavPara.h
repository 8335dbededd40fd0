#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "WorkArray.h"

// The recording of the current lesson: header values, the extreme channel-1
// sample values and the analysis block (the first samples of channel 1, at
// most m_maxAnalysisLength of them). Arrays are empty until Open succeeds.
class CWavPara
{
public:
    CWavPara();
    virtual ~CWavPara();
    CWavPara(const CWavPara&) = delete;
    CWavPara& operator=(const CWavPara&) = delete;

    // Reads a canonical 44-byte-header WAV file (16-bit PCM, 1 or 2 channels)
    // and keeps its channel-1 samples; the file stays open until Close.
    // Result codes: 0 success, 1 sample arrays not allocated, 2 cannot open,
    // header cut short, a tag missing at its place or a negative data size,
    // 4 channel count not 1 or 2, 5 bits per sample not 16. Only the samples
    // present in the file count, whatever the header declares
    // (m_declaredLength keeps what it declares). The data is read front to
    // back in blocks of a few MB; `stopRequested`, when given, is asked
    // between blocks (from the thread that reads), and a true answer ends the
    // read with code 2.
    int Open(const std::string& path, const std::function<bool()>& stopRequested = {});
    bool FillAnalysisSamples();
    bool FillPlaySamples();
    // The first `count` samples of the analysis block as doubles into `out`,
    // as FillAnalysisSamples gives them, without keeping them here. False,
    // and nothing written, when the file is no longer open or count is
    // negative or beyond the block.
    bool CopyAnalysisBlock(double* out, int count) const;
    // Clamps the frequency range to 0 .. rate/2 and the level range to at most
    // 0 dB with dbLow below dbHigh, and stores them. Returns 3 (and changes
    // nothing) when m_sampleFreq is 0 or negative, else 0.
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
    // Samples per channel the header declares; more than m_totalLength when
    // the file ends before its declared data.
    int m_declaredLength = 0;
    float m_noiseParameter = 1.0e-5f;
    int m_sampleFreq = 0;
    int m_quantBit = 0;
    int m_channelCount = 1;
    int m_lowFreq = 0;
    int m_highFreq = 0;
    double m_dbLow = 0.0;
    double m_dbHigh = 0.0;

private:
    int ReadHeader();
    int ReadSamples(const std::function<bool()>& stopRequested);
    void KeepChannelOne(int firstFrame, const int16_t* frames, int count);
    void TruncateTo(int frames);
    void FreeSamples();

    // Channel-1 samples the Fill operations copy from; read in full before
    // they are used, so not cleared first.
    using KeptSamples = std::vector<int16_t, WorkAllocator<int16_t>>;
    KeptSamples m_keptSamples;
};
