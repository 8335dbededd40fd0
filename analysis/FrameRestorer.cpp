#include "FrameRestorer.h"

#include "VectorWidth.h"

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
inline __attribute__((always_inline)) void SplitSubBands(const FftTables& tables,
                                                         const double* __restrict y,
                                                         double* __restrict lowRe,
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
inline __attribute__((always_inline)) void AddBandPowers(const double* re, const double* im, int n,
                                                         double* out, int count)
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
inline __attribute__((always_inline)) void
UnfoldRealSpectrum(const FftTables& tables, const FftTables& half, double* __restrict zRe,
                   double* __restrict zIm, double* workRe, double* workIm, double* __restrict xRe,
                   double* __restrict xIm)
{
    const int n = tables.n;
    const int h = n / 2;
    SelfSortingFft(half, zRe, zIm, workRe, workIm, false);
    const double* sine = tables.sine.data();
    const double scale = 1.0 / n; // exact: n is a power of two
    // Z[h-k] is read through a reversed copy, so that every access in the
    // main loop runs forward and the loop runs on vector registers.
    double* __restrict mirrorRe = workRe;
    double* __restrict mirrorIm = workIm;
    mirrorRe[0] = zRe[0];
    mirrorIm[0] = zIm[0];
    for (int k = 1; k < h; ++k) {
        mirrorRe[k] = zRe[h - k];
        mirrorIm[k] = zIm[h - k];
    }
    const double* cosine = sine + n / 4;
    for (int k = 0; k < h; ++k) {
        const double evenRe = 0.5 * (zRe[k] + mirrorRe[k]);
        const double evenIm = 0.5 * (zIm[k] - mirrorIm[k]);
        const double oddRe = 0.5 * (zIm[k] + mirrorIm[k]);
        const double oddIm = 0.5 * (mirrorRe[k] - zRe[k]);
        xRe[k] = (evenRe + (cosine[k] * oddRe + sine[k] * oddIm)) * scale;
        xIm[k] = (evenIm + (cosine[k] * oddIm - sine[k] * oddRe)) * scale;
    }
    // Bin h, where Z[h] is Z[0]: the same formula with even = Re Z[0] and
    // odd = Im Z[0].
    const double evenRe = 0.5 * (zRe[0] + zRe[0]);
    const double oddRe = 0.5 * (zIm[0] + zIm[0]);
    xRe[h] = (evenRe + (cosine[h] * oddRe + sine[h] * 0.0)) * scale;
    xIm[0] = 0.0; // DC and Nyquist bins of a real signal are real
    xIm[h] = 0.0;
}

// Flattens bins 0 .. n/2 of a real frame's spectrum into yRe/yIm: every bin
// scaled to magnitude sqrt(P / (P + T)), T = noise * the strongest power of
// bins 1 .. n/2 - 1, phase kept; the DC bin removed; a bin of power at most
// the phase floor made real.
inline __attribute__((always_inline)) void FlattenHalf(const double* __restrict re,
                                                       const double* __restrict im, int n,
                                                       double noise, double* __restrict yRe,
                                                       double* __restrict yIm)
{
    const int h = n / 2;
    // Eight running maxima side by side (the largest does not depend on the
    // order), so the loop runs on vector registers.
    double lanes[8] = {};
    int k = 1;
    for (; k + 8 <= h; k += 8) {
        for (int l = 0; l < 8; ++l) {
            const double p = re[k + l] * re[k + l] + im[k + l] * im[k + l];
            lanes[l] = p > lanes[l] ? p : lanes[l];
        }
    }
    for (; k < h; ++k) {
        lanes[0] = std::max(lanes[0], re[k] * re[k] + im[k] * im[k]);
    }
    const double strongest = *std::max_element(lanes, lanes + 8);
    const double threshold = noise > 0.0 ? noise * strongest : 0.0;
    // sqrt(P/(P+T)) * (cos, sin) of the phase is (re, im) / sqrt(P+T). This
    // loop has no branch, so it runs on vector registers.
    for (k = 0; k <= h; ++k) {
        const double scale = 1.0 / std::sqrt(re[k] * re[k] + im[k] * im[k] + threshold);
        yRe[k] = re[k] * scale;
        yIm[k] = im[k] * scale;
    }
    for (k = 0; k <= h; ++k) {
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
inline __attribute__((always_inline)) void
InvertHalfToReal(const FftTables& tables, const double* __restrict re, const double* __restrict im,
                 double* __restrict y, double* __restrict work)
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

// True when the samples of the frame span less than 5.
inline __attribute__((always_inline)) bool SilentFrame(const double* frame, int n)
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

// The arrays of one restorer.
struct FrameWork {
    const FftTables& tables;
    const FftTables& half;
    int n;
    double* specRe;
    double* specIm;
    double* y;
    double* low;
    double* band;
    double* workRe;
    double* workIm;
};

// The windowed frame's spectrum, bins 0 .. n/2, into specRe/specIm (scaled
// by 1/n as Fft's forward transform).
inline __attribute__((always_inline)) void HalfSpectrum(const FrameWork& w, const double* frame)
{
    const int h = w.n / 2;
    const double* window = w.tables.hammingWindow.data();
    for (int m = 0; m < h; ++m) {
        w.low[m] = frame[2 * m] * window[2 * m];
        w.band[m] = frame[2 * m + 1] * window[2 * m + 1];
    }
    UnfoldRealSpectrum(w.tables, w.half, w.low, w.band, w.workRe, w.workIm, w.specRe, w.specIm);
}

// From specRe/specIm: flatten, transform back, split into sub-bands and add
// their powers to out[1 .. count-1].
inline __attribute__((always_inline)) void RestoreSpectrum(const FrameWork& w, double noise,
                                                           double* out, int count)
{
    FlattenHalf(w.specRe, w.specIm, w.n, noise, w.low, w.band);
    InvertHalfToReal(w.tables, w.low, w.band, w.y, w.workRe);
    SplitSubBands(w.tables, w.y, w.low, w.band);
    SelfSortingFft(w.tables, w.low, w.band, w.workRe, w.workIm, false);
    AddBandPowers(w.low, w.band, w.n, out, count);
}

inline __attribute__((always_inline)) void AnalyseFrameWith(const FrameWork& w, const double* frame,
                                                            double noise, double* power,
                                                            double* restored)
{
    const int half = w.n / 2;
    HalfSpectrum(w, frame);
    power[0] = 0.0;
    for (int k = 1; k < half; ++k) {
        power[k] = w.specRe[k] * w.specRe[k] + w.specIm[k] * w.specIm[k];
    }
    if (SilentFrame(frame, w.n)) {
        restored[0] = 0.0;
        std::fill(restored + 1, restored + half, -1.0);
        return;
    }
    std::fill(restored, restored + half, 0.0);
    RestoreSpectrum(w, noise, restored, half);
}

inline __attribute__((always_inline)) void RestoreWith(const FrameWork& w, const double* frame,
                                                       double noise, double* out)
{
    std::fill(out, out + w.n, 0.0);
    if (SilentFrame(frame, w.n)) {
        std::fill(out, out + w.n / 2, -1.0);
        return;
    }
    HalfSpectrum(w, frame);
    RestoreSpectrum(w, noise, out, w.n / 2 + 1);
    for (int k = 1; k < w.n / 2; ++k) {
        out[w.n - k] = out[k];
    }
}

// The frame's loops built for each vector width (the transforms choose
// their own); every build gives the same numbers.
void AnalyseBase(const FrameWork& w, const double* frame, double noise, double* power,
                 double* restored)
{
    AnalyseFrameWith(w, frame, noise, power, restored);
}

QUILLABY_TARGET_256 void AnalyseWide(const FrameWork& w, const double* frame, double noise,
                                     double* power, double* restored)
{
    AnalyseFrameWith(w, frame, noise, power, restored);
}

QUILLABY_TARGET_512 void AnalyseWidest(const FrameWork& w, const double* frame, double noise,
                                       double* power, double* restored)
{
    AnalyseFrameWith(w, frame, noise, power, restored);
}

void RestoreBase(const FrameWork& w, const double* frame, double noise, double* out)
{
    RestoreWith(w, frame, noise, out);
}

QUILLABY_TARGET_256 void RestoreWide(const FrameWork& w, const double* frame, double noise,
                                     double* out)
{
    RestoreWith(w, frame, noise, out);
}

QUILLABY_TARGET_512 void RestoreWidest(const FrameWork& w, const double* frame, double noise,
                                       double* out)
{
    RestoreWith(w, frame, noise, out);
}

} // namespace

FrameRestorer::FrameRestorer(int n)
    : m_tables(TablesFor(n)), m_halfTables(TablesFor(n / 2)), m_n(n), m_specRe(n / 2 + 1),
      m_specIm(n / 2 + 1), m_y(n), m_low(n), m_band(n), m_workRe(n), m_workIm(n)
{
}

bool IsSilentFrame(const double* frame, int n)
{
    return SilentFrame(frame, n);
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

void FrameRestorer::AnalyseFrame(const double* frame, double noise, double* power, double* restored)
{
    const FrameWork w{m_tables,   m_halfTables, m_n,           m_specRe.data(), m_specIm.data(),
                      m_y.data(), m_low.data(), m_band.data(), m_workRe.data(), m_workIm.data()};
    switch (WidestVectors()) {
    case VectorWidth::k512:
        AnalyseWidest(w, frame, noise, power, restored);
        return;
    case VectorWidth::k256:
        AnalyseWide(w, frame, noise, power, restored);
        return;
    case VectorWidth::kBase:
        break;
    }
    AnalyseBase(w, frame, noise, power, restored);
}

void FrameRestorer::Restore(const double* frame, double noise, double* out)
{
    const FrameWork w{m_tables,   m_halfTables, m_n,           m_specRe.data(), m_specIm.data(),
                      m_y.data(), m_low.data(), m_band.data(), m_workRe.data(), m_workIm.data()};
    switch (WidestVectors()) {
    case VectorWidth::k512:
        RestoreWidest(w, frame, noise, out);
        return;
    case VectorWidth::k256:
        RestoreWide(w, frame, noise, out);
        return;
    case VectorWidth::kBase:
        break;
    }
    RestoreBase(w, frame, noise, out);
}
