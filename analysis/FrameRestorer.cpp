#include "FrameRestorer.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this power a bin's phase counts as 0, so the flattened bin is real.
constexpr double kPhaseFloor = 1e-16;

} // namespace

FrameRestorer::FrameRestorer(int n)
    : m_tables(TablesFor(n)), m_n(n), m_re(n), m_im(n), m_low(n), m_band(n)
{
}

bool IsSilentFrame(const double* frame, int n)
{
    const auto range = std::minmax_element(frame, frame + n);
    return *range.second - *range.first < 5.0;
}

void WindowedTransform(const FftTables& tables, const double* frame, double* re, double* im)
{
    const int n = tables.n;
    const double* w = tables.hammingWindow.data();
    for (int k = 0; k < n; ++k) {
        re[k] = frame[k] * w[k];
        im[k] = 0.0;
    }
    FftWithTables(tables, re, im, false);
}

void FlattenAndInvert(const FftTables& tables, double* re, double* im, double noise)
{
    const int n = tables.n;
    double strongest = 0.0;
    for (int k = 1; k < n / 2; ++k) {
        strongest = std::max(strongest, re[k] * re[k] + im[k] * im[k]);
    }
    const double threshold = noise > 0.0 ? noise * strongest : 0.0;
    for (int k = 0; k < n; ++k) {
        const double p = k == 0 ? 0.0 : re[k] * re[k] + im[k] * im[k];
        if (p <= kPhaseFloor) {
            // Phase 0: the bin becomes real. With no threshold an empty bin
            // stays empty instead of becoming 0/0.
            const double total = p + threshold;
            re[k] = total > 0.0 ? std::sqrt(p / total) : 0.0;
            im[k] = 0.0;
        } else {
            // sqrt(P/(P+T)) * (cos, sin) of the phase is (re, im) / sqrt(P+T).
            const double scale = 1.0 / std::sqrt(p + threshold);
            re[k] *= scale;
            im[k] *= scale;
        }
    }
    FftWithTables(tables, re, im, true);
}

void MirrorUpperHalf(double* out, int n)
{
    for (int k = 1; k < n / 2; ++k) {
        out[n - k] = out[k];
    }
}

void FrameRestorer::SplitSubBands(const double* y)
{
    // Bins 0 and 1 of a 4-point forward transform of y[k .. k+3], with the
    // transform's own association, so the values are those of the transform.
    const int n = m_n;
    auto at = [&](int i) { return y[std::min(i, n - 1)]; };
    for (int k = 0; k < n; ++k) {
        const bool inside = k + 3 < n;
        const double a = y[k];
        const double b = inside ? y[k + 1] : at(k + 1);
        const double c = inside ? y[k + 2] : at(k + 2);
        const double d = inside ? y[k + 3] : at(k + 3);
        m_low[k] = ((a + c) + (b + d)) * 0.25;
        m_band[k] = (a - c) * 0.25;
    }
}

void FrameRestorer::AddBandPower(double* row, double weight, double* out, int count)
{
    const double* w = m_tables.hammingWindow.data();
    for (int k = 0; k < m_n; ++k) {
        row[k] *= w[k];
        m_im[k] = 0.0;
    }
    FftWithTables(m_tables, row, m_im.data(), false);
    for (int k = 1; k < count; ++k) {
        out[k] += weight * (row[k] * row[k] + m_im[k] * m_im[k]);
    }
}

void FrameRestorer::AnalyseFrame(const double* frame, double noise, double* power,
                                 double* restored)
{
    const int half = m_n / 2;
    WindowedTransform(m_tables, frame, m_re.data(), m_im.data());
    power[0] = 0.0;
    for (int k = 1; k < half; ++k) {
        power[k] = m_re[k] * m_re[k] + m_im[k] * m_im[k];
    }
    if (IsSilentFrame(frame, m_n)) {
        restored[0] = 0.0;
        std::fill(restored + 1, restored + half, -1.0);
        return;
    }
    FlattenAndInvert(m_tables, m_re.data(), m_im.data(), noise);
    SplitSubBands(m_re.data());
    std::fill(restored, restored + half, 0.0);
    AddBandPower(m_low.data(), 0.5, restored, half);
    AddBandPower(m_band.data(), 1.0, restored, half);
}

void FrameRestorer::Restore(const double* frame, double noise, double* re, double* im,
                            double* out)
{
    std::fill(out, out + m_n, 0.0);
    if (IsSilentFrame(frame, m_n)) {
        std::fill(out, out + m_n / 2, -1.0);
        return;
    }
    WindowedTransform(m_tables, frame, re, im);
    FlattenAndInvert(m_tables, re, im, noise);
    SplitSubBands(re);
    AddBandPower(m_low.data(), 0.5, out, m_n / 2 + 1);
    AddBandPower(m_band.data(), 1.0, out, m_n / 2 + 1);
    MirrorUpperHalf(out, m_n);
}
