#pragma once

#include <cstddef>
#include <cstdint>

// Turns full-scale float samples into 16-bit values: scaled by a gain,
// TPDF-dithered (the sum of two independent uniform values of +-0.5 LSB, so
// the rounding error is independent of the signal and a quiet tone fades
// into noise instead of breaking into distortion), rounded and clipped; NaN
// becomes 0.
// The dither sequence is seeded, so one input always gives the same file.
class SampleQuantizer
{
public:
    // `gain` multiplies a full-scale sample (-1 .. 1) into 16-bit units.
    explicit SampleQuantizer(double gain, std::uint32_t seed = 0x9E3779B9u);

    void Convert(const float* in, int16_t* out, std::size_t count);

    // The gain that puts `peak` (full-scale units) at `dbfs` below 16-bit
    // full scale; 1 when the peak is 0.
    static double GainForPeak(double peak, double dbfs = -1.0);

private:
    double NextUniform();

    double m_gain;
    std::uint32_t m_state;
};
