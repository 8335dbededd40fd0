#pragma once

#include <vector>

// Every array the analysis of one recording needs. N = m_ssftSize samples per
// frame, F = m_repeatTimes frames; maps hold F rows of N/2 bins, frame-major.
class CWorkMemory
{
public:
    CWorkMemory() = default;
    virtual ~CWorkMemory() = default;

    // Sizes every array for frames of frameSize samples (a power of two from
    // 4 to 65,536), `frames` frames `interval` samples apart, from `available`
    // samples. 0 success; 1 allocation failure (object left empty); 2 too few
    // samples for the span, fewer than one frame, or an unusable frame size or
    // interval (nothing changed). All-or-nothing.
    int Allocate(int frameSize, int available, int interval, int frames);

    // True until a successful Allocate (and after a failed one).
    bool IsEmpty() const;

    std::vector<double> m_harmonicPowerTrack;
    std::vector<double> m_powerTrack;
    std::vector<double> m_pitchLevelTrack;
    std::vector<double> m_pitchTrack;
    std::vector<double> m_spanSamples;
    std::vector<double> m_fftReal, m_fftImag;
    std::vector<double> m_power, m_phase;
    std::vector<double> m_restored;
    std::vector<double> m_powerMap;
    std::vector<double> m_powerDb;
    std::vector<double> m_restoredMap;
    std::vector<double> m_restoredDb;
    std::vector<double> m_powerDbMap;
    std::vector<double> m_restoredDbMap;

    int m_ssftSize = 0;
    int m_executionSize = 0;
    int m_subSize = 0;
    int m_subLastBin = 0;
    int m_subFirstBin = 0;
    int m_interval = 0;
    int m_repeatTimes = 0;

private:
    void SwapArrays(CWorkMemory& other);
    void Release();
};
