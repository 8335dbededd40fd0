/*
 * Squares incoming samples into frames of a fixed length and records each frame's mean square. The
 * partial sum and count carry over between Add calls, and Finish flushes the remainder.
 */
#include "LevelEnvelope.h"

#include <algorithm>
#include <cmath>

// Rate and frame length are both kept at least 1, so the divisions never divide by 0. At 44100 Hz
// with 10 ms frames, a frame is 441 samples.
LevelEnvelope::LevelEnvelope(int sampleRate, double frameSeconds)
    : m_sampleRate(std::max(sampleRate, 1)),
      m_frameLength(std::max(1, static_cast<int>(std::lround(m_sampleRate * frameSeconds))))
{
}

template <typename T> void LevelEnvelope::AddSamples(const T* samples, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const double value = samples[i];
        m_sum += value * value;
        if (++m_filled == m_frameLength) {
            m_meanSquares.push_back(m_sum / m_frameLength);
            m_sum = 0.0;
            m_filled = 0;
        }
    }
}

void LevelEnvelope::Add(const double* samples, std::size_t count)
{
    AddSamples(samples, count);
}

void LevelEnvelope::Add(const float* samples, std::size_t count)
{
    AddSamples(samples, count);
}

void LevelEnvelope::Add(const int16_t* samples, std::size_t count)
{
    AddSamples(samples, count);
}

void LevelEnvelope::Finish()
{
    if (2 * m_filled >= m_frameLength)
        m_meanSquares.push_back(m_sum / m_filled);
    m_sum = 0.0;
    m_filled = 0;
}
