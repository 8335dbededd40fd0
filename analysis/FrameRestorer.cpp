#include "FrameRestorer.h"

#include <algorithm>
#include <cmath>

namespace
{

// Below this power a bin's phase counts as 0, so the flattened bin is real.
constexpr double kPhaseFloor = 1e-16;

// Bins 0 and 1 of the forward 4-point transform of y[k .. k+3] (the last
// sample repeated past the end), Hamming-windowed: the low sub-band into
// lowRe, the band sub-band into bandIm, as the input of one complex
// transform. The sums keep the 4-point transform's own association, so the
// values are those of the transform.
void SplitSubBands(const FftTables& tables, const double* __restrict y, double* __restrict lowRe,
                   double* __restrict bandIm)
{
    const int n = tables.n;
    const double* w = tables.hammingWindow.data();
    for (int k = 0; k + 3 < n; ++k) {
        lowRe[k] = ((y[k] + y[k + 2]) + (y[k + 1] + y[k + 3])) * 0.25 * w[k];
        bandIm[k] = (y[k] - y[k + 2]) * 0.25 * w[k];
    }
    for (int k = std::max(n - 3, 0); k < n; ++k) {
        auto at = [&](int i) { return y[std::min(i, n - 1)]; };
        lowRe[k] = ((at(k) + at(k + 2)) + (at(k + 1) + at(k + 3))) * 0.25 * w[k];
        bandIm[k] = (at(k) - at(k + 2)) * 0.25 * w[k];
    }
}

// out[k] += 0.5 * |Low[k]|^2 + |Band[k]|^2 for 1 <= k < count, from the
// unscaled transform Z = Low + i Band of two real signals: Low[k] = (Z[k] +
// conj Z[n-k]) / 2 and Band[k] = (Z[k] - conj Z[n-k]) / 2i, each scaled by
// 1/n as a forward transform (equal to two separate transforms within
// rounding).
void AddBandPowers(const double* re, const double* im, int n, double* out, int count)
{
    const double scale = 0.25 / (static_cast<double>(n) * n); // exact: n is a power of two
    for (int k = 1; k < count; ++k) {
        const double sumRe = re[k] + re[n - k];
        const double difIm = im[k] - im[n - k];
        const double sumIm = im[k] + im[n - k];
        const double difRe = re[k] - re[n - k];
        const double lowPower = scale * (sumRe * sumRe + difIm * difIm);
        const double bandPower = scale * (sumIm * sumIm + difRe * difRe);
        out[k] += 0.5 * lowPower + bandPower;
    }
}

// Bins 0 .. n/2 of the forward transform (scaled by 1/n) of the n real
// values whose even samples are in zRe and odd ones in zIm (h = n/2 each),
// from the unscaled half-size transform Z of z: with E = (Z[k] + conj
// Z[h-k]) / 2 and O = (Z[k] - conj Z[h-k]) / 2i, X[k] = E + e^(-2 pi i k/n) O.
// zRe/zIm are transformed in place; workRe/workIm take h entries each.
void UnfoldRealSpectrum(const FftTables& tables, const FftTables& half, double* zRe, double* zIm,
                        double* workRe, double* workIm, double* xRe, double* xIm)
{
    const int n = tables.n;
    const int h = n / 2;
    SelfSortingFft(half, zRe, zIm, workRe, workIm, false);
    const double* sine = tables.sine.data();
    const double scale = 1.0 / n; // exact: n is a power of two
    for (int k = 0; k <= h; ++k) {
        const int at = k & (h - 1);
        const int mirror = (h - k) & (h - 1);
        const double evenRe = 0.5 * (zRe[at] + zRe[mirror]);
        const double evenIm = 0.5 * (zIm[at] - zIm[mirror]);
        const double oddRe = 0.5 * (zIm[at] + zIm[mirror]);
        const double oddIm = 0.5 * (zRe[mirror] - zRe[at]);
        const double c = sine[k + n / 4];
        const double s = sine[k];
        xRe[k] = (evenRe + (c * oddRe + s * oddIm)) * scale;
        xIm[k] = (evenIm + (c * oddIm - s * oddRe)) * scale;
    }
    xIm[0] = 0.0; // DC and Nyquist bins of a real signal are real
    xIm[h] = 0.0;
}

// Flattens bins 0 .. n/2 of a real frame's spectrum into yRe/yIm: every bin
// scaled to magnitude sqrt(P / (P + T)), T = noise * the strongest power of
// bins 1 .. n/2 - 1, phase kept; the DC bin removed; a bin of power at most
// the phase floor made real.
void FlattenHalf(const double* __restrict re, const double* __restrict im, int n, double noise,
                 double* __restrict yRe, double* __restrict yIm)
{
    const int h = n / 2;
    double strongest = 0.0;
    for (int k = 1; k < h; ++k) {
        strongest = std::max(strongest, re[k] * re[k] + im[k] * im[k]);
    }
    const double threshold = noise > 0.0 ? noise * strongest : 0.0;
    // sqrt(P/(P+T)) * (cos, sin) of the phase is (re, im) / sqrt(P+T). This
    // loop has no branch, so it runs on vector registers.
    for (int k = 0; k <= h; ++k) {
        const double scale = 1.0 / std::sqrt(re[k] * re[k] + im[k] * im[k] + threshold);
        yRe[k] = re[k] * scale;
        yIm[k] = im[k] * scale;
    }
    for (int k = 0; k <= h; ++k) {
        const double p = k == 0 ? 0.0 : re[k] * re[k] + im[k] * im[k];
        if (p <= kPhaseFloor) {
            // Phase 0 (and the DC bin, removed): the bin becomes real. With
            // no threshold an empty bin stays empty instead of being 0/0.
            const double total = p + threshold;
            yRe[k] = total > 0.0 ? std::sqrt(p / total) : 0.0;
            yIm[k] = 0.0;
        }
    }
}

// The unscaled inverse transform of the Hermitian spectrum whose bins 0 ..
// n/2 are in re/im (bins 0 and n/2 real), into y (n real values), through a
// transform of half the size: A[k] = H[k] + H[k+h] and B[k] = (H[k] -
// H[k+h]) e^(2 pi i k / n) for k < h = n/2 transform back to the even and
// the odd samples, as real and imaginary part of one inverse of A + iB.
// Equal to the full transform within rounding. work: n entries.
void InvertHalfToReal(const FftTables& tables, const double* re, const double* im, double* y,
                      double* work)
{
    const int n = tables.n;
    const int h = n / 2;
    if (!IsTransformSize(h)) {
        // n = 4, too small to halve: the full transform of the unfolded spectrum.
        double fullRe[4], fullIm[4], scratchRe[4], scratchIm[4];
        for (int k = 0; k < 4; ++k) {
            const int at = k <= h ? k : n - k;
            fullRe[k] = re[at];
            fullIm[k] = k <= h ? im[at] : -im[at];
        }
        SelfSortingFft(tables, fullRe, fullIm, scratchRe, scratchIm, true);
        std::copy(fullRe, fullRe + 4, y);
        return;
    }
    const double* sine = tables.sine.data();
    double* aRe = y;
    double* aIm = y + h;
    for (int k = 0; k < h; ++k) {
        const double hr = re[k];
        const double hi = im[k];
        const double gr = re[h - k];
        const double gi = -im[h - k];
        const double dr = hr - gr;
        const double di = hi - gi;
        const double c = sine[k + n / 4];
        const double sn = sine[k];
        const double br = dr * c - di * sn;
        const double bi = dr * sn + di * c;
        aRe[k] = (hr + gr) - bi;
        aIm[k] = (hi + gi) + br;
    }
    SelfSortingFft(TablesFor(h), aRe, aIm, work, work + h, true);
    for (int m = 0; m < h; ++m) {
        work[2 * m] = aRe[m];
        work[2 * m + 1] = aIm[m];
    }
    std::copy(work, work + n, y);
}

} // namespace

FrameRestorer::FrameRestorer(int n)
    : m_tables(TablesFor(n)), m_halfTables(TablesFor(n / 2)), m_n(n), m_specRe(n / 2 + 1),
      m_specIm(n / 2 + 1), m_y(n), m_low(n), m_band(n), m_workRe(n), m_workIm(n)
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
                      double* yRe, double* yIm, double* workRe, double* workIm)
{
    const int n = tables.n;
    FlattenHalf(re, im, n, noise, workRe, workIm);
    InvertHalfToReal(tables, workRe, workIm, yRe, yIm);
}

void MirrorUpperHalf(double* out, int n)
{
    for (int k = 1; k < n / 2; ++k) {
        out[n - k] = out[k];
    }
}

void FrameRestorer::HalfSpectrum(const double* frame)
{
    const int h = m_n / 2;
    const double* w = m_tables.hammingWindow.data();
    double* zRe = m_low.data();
    double* zIm = m_band.data();
    for (int m = 0; m < h; ++m) {
        zRe[m] = frame[2 * m] * w[2 * m];
        zIm[m] = frame[2 * m + 1] * w[2 * m + 1];
    }
    UnfoldRealSpectrum(m_tables, m_halfTables, zRe, zIm, m_workRe.data(), m_workIm.data(),
                       m_specRe.data(), m_specIm.data());
}

void FrameRestorer::RestoreSpectrum(double noise, double* out, int count)
{
    FlattenHalf(m_specRe.data(), m_specIm.data(), m_n, noise, m_low.data(), m_band.data());
    InvertHalfToReal(m_tables, m_low.data(), m_band.data(), m_y.data(), m_workRe.data());
    SplitSubBands(m_tables, m_y.data(), m_low.data(), m_band.data());
    SelfSortingFft(m_tables, m_low.data(), m_band.data(), m_workRe.data(), m_workIm.data(), false);
    AddBandPowers(m_low.data(), m_band.data(), m_n, out, count);
}

void FrameRestorer::AnalyseFrame(const double* frame, double noise, double* power, double* restored)
{
    const int half = m_n / 2;
    HalfSpectrum(frame);
    const double* re = m_specRe.data();
    const double* im = m_specIm.data();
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
    RestoreSpectrum(noise, restored, half);
}

void FrameRestorer::Restore(const double* frame, double noise, double* out)
{
    std::fill(out, out + m_n, 0.0);
    if (IsSilentFrame(frame, m_n)) {
        std::fill(out, out + m_n / 2, -1.0);
        return;
    }
    HalfSpectrum(frame);
    RestoreSpectrum(noise, out, m_n / 2 + 1);
    MirrorUpperHalf(out, m_n);
}
