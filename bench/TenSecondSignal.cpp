/*
 * Builds ten seconds of speech-like samples: twenty harmonics of a pitch gliding between 80 and
 * 160 Hz, light noise, and silence for the last 0.3 s of every 1.3 s.
 */
#include "TenSecondSignal.h"

#include <cmath>

std::vector<double> TenSecondSignal(int rate)
{
    std::vector<double> samples(static_cast<size_t>(rate) * 10);
    unsigned noise = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double f0 = 120.0 + 40.0 * std::sin(2.0 * M_PI * 0.7 * t);
        double v = 0.0;
        for (int h = 1; h <= 20; ++h) {
            v += 3000.0 / h * std::sin(2.0 * M_PI * h * f0 * t);
        }
        // A linear congruential step; (noise >> 16) % 200 - 100 adds noise in -100..99.
        noise = noise * 1103515245u + 12345u;
        v += static_cast<double>((noise >> 16) % 200) - 100.0;
        const bool gap = std::fmod(t, 1.3) > 1.0;
        samples[i] = gap ? 0.0 : std::round(v);
    }
    return samples;
}
