#include "SampleQuantizer.h"

#include <algorithm>
#include <cmath>

SampleQuantizer::SampleQuantizer(double gain, std::uint32_t seed)
    : m_gain(gain), m_state(seed != 0 ? seed : 1)
{
}

// A uniform value in [-0.5, 0.5) from a 32-bit xorshift generator: cheap
// enough for two values per sample of an hour of audio.
double SampleQuantizer::NextUniform()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state * (1.0 / 4294967296.0) - 0.5;
}

void SampleQuantizer::Convert(const float* in, int16_t* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const double dither = NextUniform() + NextUniform();
        const double value = std::floor(in[i] * m_gain + dither + 0.5);
        // NaN would pass the clamp and make the conversion undefined.
        out[i] = std::isnan(value) ? 0 : static_cast<int16_t>(std::clamp(value, -32768.0, 32767.0));
    }
}

double SampleQuantizer::GainForPeak(double peak, double dbfs)
{
    if (!(peak > 0.0))
        return 1.0;
    return 32767.0 * std::pow(10.0, dbfs / 20.0) / peak;
}
