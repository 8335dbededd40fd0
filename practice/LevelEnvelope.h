#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The short-time level of a recording: the mean square of each run of
// `FrameLength()` samples (10 ms by default), in the samples' own units
// squared. Samples may arrive in blocks of any size, so a recording of any
// length is summarised without holding it in memory; a last partial frame
// counts once it has at least half a frame.
class LevelEnvelope
{
public:
    explicit LevelEnvelope(int sampleRate, double frameSeconds = 0.010);

    void Add(const double* samples, std::size_t count);
    void Add(const float* samples, std::size_t count);
    void Add(const int16_t* samples, std::size_t count);
    // Ends the input: a partial frame of at least half a frame becomes the last frame.
    void Finish();

    int FrameLength() const { return m_frameLength; }
    int SampleRate() const { return m_sampleRate; }
    const std::vector<double>& MeanSquares() const { return m_meanSquares; }

private:
    template <typename T> void AddSamples(const T* samples, std::size_t count);

    int m_sampleRate;
    int m_frameLength;
    double m_sum = 0.0;
    int m_filled = 0;
    std::vector<double> m_meanSquares;
};
