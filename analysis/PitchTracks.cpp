#include "PitchTracks.h"

#include "ParallelFor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{

constexpr double kFloorDb = -160.0;
constexpr double kFrameGateDb = -30.0;
constexpr double kOctaveMarginDb = 40.0;
constexpr double kHarmonicThresholdDb = 20.0;
constexpr double kNoiseLevelDb = -40.0;
constexpr double kLevelScale = 0.98;

// 10^(db / 20)
double Amplitude(double db)
{
    return std::exp(db * (2.302585092994046 / 20.0));
}

// One frame's rows and the bin geometry shared by all frames.
struct FrameView {
    const double* p; // plain dB
    const double* r; // restored dB
};

class PitchSearch
{
public:
    PitchSearch(int sampleFreq, int frameSize, int bins)
        : m_binHz(static_cast<double>(sampleFreq) / frameSize), m_bins(bins), m_lo(BinOf(100.0)),
          m_hi(std::min(BinOf(500.0), bins)), m_top(std::min(BinOf(8000.0), bins)),
          m_noiseFrom(BinOf(6000.0))
    {
    }

    // Fills pitch, level and harmonic of one frame that passed the gate.
    void Run(const FrameView& f, double& pitch, double& level, double& harmonic) const
    {
        int d = 0;
        double e = kFloorDb;
        if (m_lo < m_hi) {
            d = Strongest(f.r, m_lo, m_hi);
            e = f.r[d];
        }
        const int overall = m_lo < m_top ? Strongest(f.r, m_lo, m_top) : 0;
        if (overall > 2000.0 / m_binHz) {
            d = 0;
            e = kFloorDb;
        }
        // Down an octave while the half bin is strong enough; bin 0 (DC) is
        // never a pitch, which also ends the halving when lo is 0.
        for (int q = d / 2; q >= std::max(m_lo, 1) && f.r[q] > e - kOctaveMarginDb; q /= 2) {
            d = q;
            e = f.r[q];
        }
        if (Neighbourhood(f.r, 2 * d) <= e - kOctaveMarginDb) {
            return;
        }
        pitch = d * m_binHz;
        level = f.p[d];
        if (d > 0) {
            harmonic = HarmonicSum(f, d);
        }
        if (HasHighEnergy(f.r)) {
            pitch = 0.0;
            level = kFloorDb;
            harmonic = kFloorDb;
        }
    }

private:
    // trunc(hz / binHz), capped just past the row so huge values stay ints.
    int BinOf(double hz) const
    {
        return static_cast<int>(std::min(hz / m_binHz, static_cast<double>(m_bins) + 1.0));
    }

    // The strongest bin of [begin, end), the lowest on a tie.
    static int Strongest(const double* row, int begin, int end)
    {
        return static_cast<int>(std::max_element(row + begin, row + end) - row);
    }

    // The largest of row[centre - 1 .. centre + 1] inside the row; -inf when
    // none of them is (a harmonic above the Nyquist frequency is not seen).
    double Neighbourhood(const double* row, int centre) const
    {
        double best = -std::numeric_limits<double>::infinity();
        for (int j = std::max(centre - 1, 0); j <= centre + 1 && j < m_bins; ++j) {
            best = std::max(best, row[j]);
        }
        return best;
    }

    double HarmonicSum(const FrameView& f, int d) const
    {
        double sum = 0.0;
        for (int h = d; h < m_bins; h += d) {
            if (Neighbourhood(f.r, h) > f.r[d] - kHarmonicThresholdDb) {
                sum += Amplitude(Neighbourhood(f.p, h));
            }
        }
        return sum;
    }

    bool HasHighEnergy(const double* r) const
    {
        return m_noiseFrom < m_bins && std::any_of(r + m_noiseFrom, r + m_bins,
                                                   [](double v) { return v >= kNoiseLevelDb; });
    }

    double m_binHz;
    int m_bins;
    int m_lo, m_hi, m_top, m_noiseFrom;
};

double FramePowerSum(const double* p, int bins)
{
    double sum = 0.0;
    for (int k = 1; k < bins; ++k) {
        sum += Amplitude(p[k]);
    }
    return sum;
}

// 20 log10(value / largest) or the floor; the values are replaced.
void ToDbOfLargest(WorkArray& values)
{
    const double largest = *std::max_element(values.begin(), values.end());
    for (double& v : values) {
        const double ratio = v / largest;
        v = ratio > 0.0 ? 20.0 * std::log10(ratio) : kFloorDb;
    }
}

void ScaleFromFloor(WorkArray& values)
{
    std::transform(values.begin(), values.end(), values.begin(),
                   [](double v) { return (v - kFloorDb) / -kFloorDb; });
}

void ScaleLevels(WorkArray& levels)
{
    const auto range = std::minmax_element(levels.begin(), levels.end());
    const double lmin = *range.first;
    const double lmax = *range.second;
    if (lmin >= 0.0) {
        return;
    }
    // All levels equal (no frame has a pitch): nothing to spread, 0.
    std::transform(levels.begin(), levels.end(), levels.begin(), [&](double v) {
        return lmax > lmin ? (v - lmin) / (lmax - lmin) * kLevelScale : 0.0;
    });
}

} // namespace

void ComputeTracks(CWorkMemory& memory, int sampleFreq, int threads)
{
    if (memory.IsEmpty()) {
        return;
    }
    const int frames = memory.m_repeatTimes;
    const int bins = memory.m_ssftSize / 2;
    auto& pitch = memory.m_pitchTrack;
    auto& level = memory.m_pitchLevelTrack;
    auto& power = memory.m_powerTrack;
    auto& harmonic = memory.m_harmonicPowerTrack;
    auto view = [&](int i) {
        const size_t row = static_cast<size_t>(i) * bins;
        return FrameView{memory.m_powerDbMap.data() + row, memory.m_restoredDbMap.data() + row};
    };
    std::fill(pitch.begin(), pitch.end(), 0.0);
    std::fill(level.begin(), level.end(), kFloorDb);
    std::fill(harmonic.begin(), harmonic.end(), kFloorDb);
    if (!memory.m_powerTrackHoldsFrameLevels) {
        ParallelFor(frames, threads, [&](int, int b, int e) {
            for (int i = b; i < e; ++i) {
                power[i] = FramePowerSum(view(i).p, bins);
            }
        });
    }
    memory.m_powerTrackHoldsFrameLevels = false;
    if (*std::max_element(power.begin(), power.end()) > 0.0) {
        ToDbOfLargest(power);
    }
    if (sampleFreq > 0) {
        const PitchSearch search(sampleFreq, memory.m_ssftSize, bins);
        ParallelFor(frames, threads, [&](int, int b, int e) {
            for (int i = b; i < e; ++i) {
                if (power[i] > kFrameGateDb) {
                    search.Run(view(i), pitch[i], level[i], harmonic[i]);
                }
            }
        });
    }
    ScaleFromFloor(power);
    if (*std::max_element(harmonic.begin(), harmonic.end()) > 0.0) {
        ToDbOfLargest(harmonic);
    } else {
        std::fill(harmonic.begin(), harmonic.end(), kFloorDb);
    }
    ScaleFromFloor(harmonic);
    ScaleLevels(level);
}
