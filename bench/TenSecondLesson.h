#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "TestWavFile.h"

// A lesson of 10 s at 44.1 kHz for the lesson-change benchmarks: its script
// and translation, and a voiced gliding tone around `pitch` with noise and a
// pause every 2.5 s.
inline void WriteTenSecondLesson(const std::filesystem::path& stem, double pitch)
{
    constexpr int kRate = 44100;
    std::ofstream script(stem.string() + ".ScrTrn", std::ios::binary);
    script << "This is a lesson.\n\xe3\x81\x93\xe3\x82\x8c\xe3\x81\xaf\xe6\x95\x99\xe6\x9d\x90\n";
    std::vector<int16_t> samples(10 * kRate);
    unsigned noise = 7;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f0 = pitch + 30.0 * std::sin(2.0 * M_PI * 0.5 * t);
        double v = 0.0;
        for (int h = 1; h <= 10; ++h) {
            v += 2500.0 / h * std::sin(2.0 * M_PI * h * f0 * t);
        }
        noise = noise * 1103515245u + 12345u;
        v += static_cast<double>((noise >> 16) % 200) - 100.0;
        samples[i] = std::fmod(t, 2.5) > 2.0 ? 0 : static_cast<int16_t>(std::lround(v));
    }
    WriteTestWav(stem.string() + ".wav", samples, kRate, 1);
}
