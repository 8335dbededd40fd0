/*
 * Estimates a coarse pitch for each voiced frame by subharmonic summation, and measures how much
 * of a frame's spectrum lies on the harmonics of a given pitch. Both public functions first turn a
 * frame's dB row into linear amplitudes relative to that row's peak through Amplitudes, so the dB
 * reference drops out. SievePitch scores every candidate on a geometric grid with Sum and keeps
 * the highest. HarmonicShare compares the amplitude in three-bin windows around each harmonic with
 * the amplitude over the whole band from 50 Hz to 2 kHz.
 */
#include "HarmonicSieve.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{

// SievePitch turns this into a bin count, count = 4000 / binHz + 2; with 10.77 Hz bins that is 371
// + 2 = 373 bins.
constexpr double kHighestHarmonicHz = 4000.0;
constexpr int kMaxHarmonics = 12;
// Harmonic h weighs 0.84^(h-1): 1 for the fundamental, 0.84 for the second, about 0.147 for the
// twelfth.
constexpr double kWeight = 0.84;
// 96 steps per octave is 8 per semitone; from 60 to 500 Hz that gives about 294 candidates.
constexpr double kStepsPerOctave = 96.0;
constexpr double kFloorDb = -60.0; // below the frame's peak: contributes nothing

// The amplitudes of one frame's bins up to the highest harmonic, relative to
// its peak there.
void Amplitudes(const double* row, int count, std::vector<double>& out)
{
    const double peak = *std::max_element(row, row + count);
    out.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double db = row[k] - peak;
        // A bin 6 dB below the peak gets about 0.5. Anything more than 60 dB down gets exactly 0.
        out[k] = db < kFloorDb ? 0.0 : std::pow(10.0, db / 20.0);
    }
}

double Sum(const std::vector<double>& amplitude, double f0Bins)
{
    const int count = static_cast<int>(amplitude.size());
    double sum = 0.0;
    double weight = 1.0;
    for (int h = 1; h <= kMaxHarmonics; ++h, weight *= kWeight) {
        const double centre = h * f0Bins;
        const int lo = static_cast<int>(std::ceil(centre - 0.5));
        const int hi = static_cast<int>(std::floor(centre + 0.5));
        if (hi >= count)
            break;
        double best = 0.0;
        // Bin 0 is never read, so DC cannot count as a harmonic.
        for (int k = std::max(lo, 1); k <= hi; ++k)
            best = std::max(best, amplitude[k]);
        sum += weight * best;
    }
    return sum;
}

} // namespace

std::vector<double> SievePitch(const double* powerDbMap, int frames, int bins, const double* voiced,
                               double binHz, const SieveOptions& options)
{
    std::vector<double> pitch(static_cast<std::size_t>(std::max(frames, 0)), 0.0);
    // Bad arguments leave every frame at 0, which means unvoiced.
    if (bins < 3 || binHz <= 0.0 || options.lowHz <= 0.0 || options.highHz <= options.lowHz)
        return pitch;
    const int count = std::min(bins, static_cast<int>(kHighestHarmonicHz / binHz) + 2);
    std::vector<double> candidates;
    for (double hz = options.lowHz; hz <= options.highHz; hz *= std::exp2(1.0 / kStepsPerOctave))
        candidates.push_back(hz);
    std::vector<double> amplitude;
    for (int i = 0; i < frames; ++i) {
        if (voiced[i] <= 0.0)
            continue;
        Amplitudes(powerDbMap + static_cast<std::size_t>(i) * bins, count, amplitude);
        // Sums are never negative, so the first candidate always sets the pitch. Only a strictly
        // larger sum replaces it, so on a tie the lower candidate wins.
        double bestSum = -1.0;
        for (const double hz : candidates) {
            const double sum = Sum(amplitude, hz / binHz);
            if (sum > bestSum) {
                bestSum = sum;
                pitch[i] = hz;
            }
        }
    }
    return pitch;
}

std::vector<double> HarmonicShare(const double* powerDbMap, int frames, int bins,
                                  const std::vector<double>& pitch, double binHz)
{
    std::vector<double> share(static_cast<std::size_t>(std::max(frames, 0)), 0.0);
    // With 10.77 Hz bins, top = min(bins - 2, 185) and bottom = 4.
    const int top = std::min(bins - 2, static_cast<int>(2000.0 / binHz));
    const int bottom = std::max(1, static_cast<int>(50.0 / binHz));
    if (binHz <= 0.0 || top < bottom)
        return share;
    std::vector<double> amplitude;
    for (int i = 0; i < frames; ++i) {
        if (pitch[i] <= 0.0)
            continue;
        // The row is read up to bin top inclusive, so the peak used for scaling also lies within
        // the band.
        Amplitudes(powerDbMap + static_cast<std::size_t>(i) * bins, top + 1, amplitude);
        double total = 0.0;
        for (int k = bottom; k <= top; ++k)
            total += amplitude[k];
        double onHarmonics = 0.0;
        int covered = 0;
        const double f0 = pitch[i] / binHz;
        for (int h = 1; h * f0 <= top; ++h) {
            const int centre = static_cast<int>(std::lround(h * f0));
            // Each harmonic adds up to three bins, clipped to [bottom, top]. When harmonics lie
            // fewer than three bins apart, a bin is counted once per window in both onHarmonics
            // and covered.
            for (int k = std::max(bottom, centre - 1); k <= std::min(top, centre + 1); ++k) {
                onHarmonics += amplitude[k];
                ++covered;
            }
        }
        const double coverage = static_cast<double>(covered) / (top - bottom + 1);
        // If every bin has the same amplitude, onHarmonics / total equals coverage, so the share
        // is exactly 1.
        share[i] = total > 0.0 && coverage > 0.0 ? onHarmonics / total / coverage : 0.0;
    }
    return share;
}
