/*
 * Refines a coarse pitch for each frame to a fraction of a bin from the harmonics' spectral peaks,
 * then folds octave jumps against a local median. RefinePitch runs RefineFrame on each frame with
 * a positive coarse pitch and passes the whole contour to FoldOctaveJumps. The CWorkMemory
 * overload supplies the engine's dB map, frame count and pitch track, with bin width fs/N.
 */
#include "PitchRefiner.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kMaxHarmonics = 12;
constexpr double kHighestHarmonicHz = 4000.0;
constexpr double kHarmonicRangeDb = 30.0;
constexpr double kJumpSemitones = 8.0;
constexpr int kMedianReach = 7;

struct Peak {
    double bin = 0.0; // fractional position
    double db = 0.0;
};

// The local maximum of `row` within one bin of `centre`, placed by a parabola
// through its neighbours; false when there is none inside the row.
bool LocatePeak(const double* row, int bins, double centre, Peak& peak)
{
    const int middle = static_cast<int>(std::lround(centre));
    int best = -1;
    // The search is clipped to [1, bins − 2] so that both neighbours of best exist.
    for (int k = std::max(1, middle - 1); k <= std::min(bins - 2, middle + 1); ++k)
        if (best < 0 || row[k] > row[best])
            best = k;
    if (best < 0 || row[best] < row[best - 1] || row[best] < row[best + 1])
        return false;
    const double a = row[best - 1];
    const double b = row[best];
    const double c = row[best + 1];
    const double curvature = a - 2.0 * b + c;
    // This is the parabola vertex. Example: a = −10, b = −4, c = −7 gives curvature −9 and offset
    // 0.167, so the peak lies at best + 0.17 with level −3.875 dB.
    const double offset = curvature < 0.0 ? 0.5 * (a - c) / curvature : 0.0;
    peak.bin = best + std::clamp(offset, -0.5, 0.5);
    peak.db = b - 0.25 * (a - c) * offset;
    return true;
}

double RefineFrame(const double* row, int bins, double coarseHz, double binHz)
{
    double estimate = coarseHz / binHz; // in bins
    std::vector<Peak> found;
    // The bound uses the running estimate, so the number of harmonics tried can change as the
    // estimate moves.
    for (int h = 1; h <= kMaxHarmonics && h * estimate * binHz <= kHighestHarmonicHz; ++h) {
        Peak peak;
        if (!LocatePeak(row, bins, h * estimate, peak))
            continue;
        // The peak position divided by h is this harmonic's own estimate of f0, in bins.
        found.push_back({peak.bin / h, peak.db});
        const double strongest =
            std::max_element(found.begin(), found.end(), [](const auto& x, const auto& y) {
                return x.db < y.db;
            })->db;
        double weighted = 0.0;
        double total = 0.0;
        for (const Peak& f : found) {
            if (f.db < strongest - kHarmonicRangeDb)
                continue;
            // A harmonic 6 dB weaker than the strongest weighs about 0.5. The strongest always
            // weighs 1, so total is never 0.
            const double weight = std::pow(10.0, (f.db - strongest) / 20.0);
            weighted += weight * f.bin;
            total += weight;
        }
        estimate = weighted / total;
    }
    // If no harmonic peak is found, the coarse pitch is kept.
    return found.empty() ? coarseHz : estimate * binHz;
}

double Semitones(double hz)
{
    // Semitones are taken relative to 100 Hz; only differences are used, so the reference cancels.
    return 12.0 * std::log2(hz / 100.0);
}

} // namespace

void FoldOctaveJumps(std::vector<double>& pitch)
{
    // Medians come from the unfolded copy, so a frame already folded does not sway its neighbours'
    // medians.
    const std::vector<double> original = pitch;
    const int count = static_cast<int>(pitch.size());
    std::vector<double> around;
    for (int i = 0; i < count; ++i) {
        if (original[i] <= 0.0)
            continue;
        around.clear();
        for (int j = std::max(0, i - kMedianReach); j <= std::min(count - 1, i + kMedianReach); ++j)
            if (original[j] > 0.0)
                around.push_back(Semitones(original[j]));
        // For an even count this takes the upper of the two middle values.
        const auto middle = around.begin() + static_cast<std::ptrdiff_t>(around.size() / 2);
        std::nth_element(around.begin(), middle, around.end());
        const double distance = Semitones(original[i]) - *middle;
        if (std::fabs(distance) > kJumpSemitones)
            pitch[i] = original[i] * std::pow(2.0, -std::round(distance / 12.0));
    }
}

std::vector<double> RefinePitch(const double* powerDbMap, int frames, int bins,
                                const double* coarsePitch, double binHz)
{
    std::vector<double> pitch(std::max(frames, 0), 0.0);
    if (bins < 3 || binHz <= 0.0)
        return pitch;
    for (int i = 0; i < frames; ++i)
        if (coarsePitch[i] > 0.0)
            pitch[i] = RefineFrame(powerDbMap + static_cast<std::size_t>(i) * bins, bins,
                                   coarsePitch[i], binHz);
    FoldOctaveJumps(pitch);
    return pitch;
}

std::vector<double> RefinePitch(const CWorkMemory& memory, int sampleFreq)
{
    // Bins are N/2 of the transform size, each fs/N Hz wide: 10.77 Hz for N = 4096 at 44100 Hz.
    const int bins = memory.m_ssftSize / 2;
    if (memory.IsEmpty() || sampleFreq <= 0 || bins <= 0)
        return {};
    return RefinePitch(memory.m_powerDbMap.data(), memory.m_repeatTimes, bins,
                       memory.m_pitchTrack.data(),
                       static_cast<double>(sampleFreq) / memory.m_ssftSize);
}
