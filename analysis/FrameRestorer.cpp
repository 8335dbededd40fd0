#include "FrameRestorer.h"

#include <algorithm>
#include <cmath>

namespace
{

// Below this power a bin's phase counts as 0, so the flattened bin is real.
constexpr double kPhaseFloor = 1e-16;

// Bins 0 and 1 of the forward 4-point transform of y[k .. k+3] (the last
// sample repeated past the end), Hamming-windowed at position k and stored
// bit-reversed, low in lowRe and band in bandIm: the input of the paired
// transform. The sums keep the 4-point transform's own association, so the
// values are those of the transform.
void SplitSubBands(const FftTables& tables, const double* y, double* lowRe, double* bandIm)
{
    const int n = tables.n;
    const double* w = tables.hammingWindow.data();
    const int* rev = tables.bitReverse.data();
    auto at = [&](int i) { return y[std::min(i, n - 1)]; };
    for (int k = 0; k < n; ++k) {
        const bool inside = k + 3 < n;
        const double a = y[k];
        const double b = inside ? y[k + 1] : at(k + 1);
        const double c = inside ? y[k + 2] : at(k + 2);
        const double d = inside ? y[k + 3] : at(k + 3);
        lowRe[rev[k]] = ((a + c) + (b + d)) * 0.25 * w[k];
        bandIm[rev[k]] = (a - c) * 0.25 * w[k];
    }
}

// out[k] += 0.5 * |Low[k]|^2 + |Band[k]|^2 for 1 <= k < count, from the
// transform Z = Low + i Band of two real signals: Low[k] = (Z[k] +
// conj Z[n-k]) / 2 and Band[k] = (Z[k] - conj Z[n-k]) / 2i (equal to two
// separate transforms within rounding).
void AddBandPowers(const double* re, const double* im, int n, double* out, int count)
{
    for (int k = 1; k < count; ++k) {
        const double sumRe = re[k] + re[n - k];
        const double difIm = im[k] - im[n - k];
        const double sumIm = im[k] + im[n - k];
        const double difRe = re[k] - re[n - k];
        const double lowPower = 0.25 * (sumRe * sumRe + difIm * difIm);
        const double bandPower = 0.25 * (sumIm * sumIm + difRe * difRe);
        out[k] += 0.5 * lowPower + bandPower;
    }
}

} // namespace

FrameRestorer::FrameRestorer(int n)
    : m_tables(TablesFor(n)), m_n(n), m_re(n), m_im(n), m_low(n), m_band(n), m_scale(n)
{
}

bool IsSilentFrame(const double* frame, int n)
{
    // Four running extremes side by side, so the loop does not wait on itself.
    double lowest[4] = {frame[0], frame[0], frame[0], frame[0]};
    double highest[4] = {frame[0], frame[0], frame[0], frame[0]};
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        for (int l = 0; l < 4; ++l) {
            lowest[l] = std::min(lowest[l], frame[k + l]);
            highest[l] = std::max(highest[l], frame[k + l]);
        }
    }
    for (; k < n; ++k) {
        lowest[0] = std::min(lowest[0], frame[k]);
        highest[0] = std::max(highest[0], frame[k]);
    }
    return *std::max_element(highest, highest + 4) - *std::min_element(lowest, lowest + 4) < 5.0;
}

void WindowedTransform(const FftTables& tables, const double* frame, double* re, double* im)
{
    const int n = tables.n;
    const double* w = tables.hammingWindow.data();
    const int* rev = tables.bitReverse.data();
    for (int k = 0; k < n; ++k) {
        re[rev[k]] = frame[k] * w[k];
    }
    std::fill(im, im + n, 0.0);
    FftOfPermuted(tables, re, im, false);
}

void FlattenAndInvert(const FftTables& tables, const double* re, const double* im, double noise,
                      double* yRe, double* yIm, double* scale)
{
    const int n = tables.n;
    const int* rev = tables.bitReverse.data();
    double strongest = 0.0;
    for (int k = 1; k < n / 2; ++k) {
        strongest = std::max(strongest, re[k] * re[k] + im[k] * im[k]);
    }
    const double threshold = noise > 0.0 ? noise * strongest : 0.0;
    // sqrt(P/(P+T)) * (cos, sin) of the phase is (re, im) / sqrt(P+T). This
    // loop has no branch, so it runs on vector registers.
    for (int k = 0; k < n; ++k) {
        scale[k] = 1.0 / std::sqrt(re[k] * re[k] + im[k] * im[k] + threshold);
    }
    for (int k = 0; k < n; ++k) {
        const double p = k == 0 ? 0.0 : re[k] * re[k] + im[k] * im[k];
        const int to = rev[k];
        if (p <= kPhaseFloor) {
            // Phase 0 (and the DC bin, removed): the bin becomes real. With
            // no threshold an empty bin stays empty instead of being 0/0.
            const double total = p + threshold;
            yRe[to] = total > 0.0 ? std::sqrt(p / total) : 0.0;
            yIm[to] = 0.0;
        } else {
            yRe[to] = re[k] * scale[k];
            yIm[to] = im[k] * scale[k];
        }
    }
    FftOfPermuted(tables, yRe, yIm, true);
}

void MirrorUpperHalf(double* out, int n)
{
    for (int k = 1; k < n / 2; ++k) {
        out[n - k] = out[k];
    }
}

void FrameRestorer::RestoreSpectrum(double* re, double* im, double noise, double* out, int count)
{
    FlattenAndInvert(m_tables, re, im, noise, m_low.data(), m_band.data(), m_scale.data());
    SplitSubBands(m_tables, m_low.data(), re, im);
    FftOfPermuted(m_tables, re, im, false);
    AddBandPowers(re, im, m_n, out, count);
}

void FrameRestorer::AnalyseFrame(const double* frame, double noise, double* power, double* restored)
{
    const int half = m_n / 2;
    double* re = m_re.data();
    double* im = m_im.data();
    WindowedTransform(m_tables, frame, re, im);
    power[0] = 0.0;
    for (int k = 1; k < half; ++k) {
        power[k] = re[k] * re[k] + im[k] * im[k];
    }
    if (IsSilentFrame(frame, m_n)) {
        restored[0] = 0.0;
        std::fill(restored + 1, restored + half, -1.0);
        return;
    }
    std::fill(restored, restored + half, 0.0);
    RestoreSpectrum(re, im, noise, restored, half);
}

void FrameRestorer::Restore(const double* frame, double noise, double* re, double* im, double* out)
{
    std::fill(out, out + m_n, 0.0);
    if (IsSilentFrame(frame, m_n)) {
        std::fill(out, out + m_n / 2, -1.0);
        return;
    }
    WindowedTransform(m_tables, frame, re, im);
    RestoreSpectrum(re, im, noise, out, m_n / 2 + 1);
    MirrorUpperHalf(out, m_n);
}
