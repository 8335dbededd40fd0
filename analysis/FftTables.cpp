#include "FftTables.h"

#include "FftPrimitives.h"
#include "VectorWidth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace
{

std::unique_ptr<FftTables> BuildTables(int n)
{
    auto t = std::make_unique<FftTables>();
    t->n = n;
    t->sine.resize(static_cast<size_t>(n) + n / 4);
    MakeSineTable(n, t->sine.data());
    t->bitReverse.resize(n);
    MakeBitReverseTable(n, t->bitReverse.data());
    for (int i = 0; i < n; ++i) {
        if (i < t->bitReverse[i]) {
            t->swaps.emplace_back(i, t->bitReverse[i]);
        }
    }
    t->stageCos.resize(n);
    t->stageSin.resize(n);
    for (int k = 1; k < n; k *= 2) {
        const int d = n / (2 * k);
        for (int j = 0; j < k; ++j) {
            t->stageCos[k - 1 + j] = t->sine[j * d + n / 4];
            t->stageSin[k - 1 + j] = t->sine[j * d];
        }
    }
    t->hammingWindow.resize(n);
    for (int i = 0; i < n; ++i) {
        t->hammingWindow[i] = HammingWeight(i, n);
    }
    for (int m = n / 4; m >= 1; m /= 4) {
        const int step = n / (4 * m);
        for (int j = 1; j <= 3; ++j) {
            for (int p = 0; p < m; ++p) {
                t->radix4Twiddles.push_back(t->sine[j * p * step + n / 4]);
            }
            for (int p = 0; p < m; ++p) {
                t->radix4Twiddles.push_back(-t->sine[j * p * step]);
            }
        }
    }
    return t;
}

// One block of butterflies of span k: pairs (i, i + k) for i < k. Each does
// exactly the arithmetic of the classic twiddle-outer loop, so walking the
// blocks in memory order gives the same numbers.
template <bool Inverse>
inline __attribute__((always_inline)) void
ButterflyBlock(double* __restrict xi, double* __restrict yi, double* __restrict xm,
               double* __restrict ym, const double* __restrict cw, const double* __restrict sw,
               int k)
{
    for (int j = 0; j < k; ++j) {
        // Inverse: the sine is negated, and (-s)*y + c*x equals c*x - s*y exactly.
        const double dx = Inverse ? cw[j] * xm[j] - sw[j] * ym[j] : sw[j] * ym[j] + cw[j] * xm[j];
        const double dy = Inverse ? cw[j] * ym[j] + sw[j] * xm[j] : cw[j] * ym[j] - sw[j] * xm[j];
        const double x0 = xi[j];
        const double y0 = yi[j];
        xm[j] = x0 - dx;
        xi[j] = x0 + dx;
        ym[j] = y0 - dy;
        yi[j] = y0 + dy;
    }
}

// The first two stages together. Their twiddles are (1, 0) and (-0, +-1),
// so each product is one of the parts itself (up to the sign of a zero) and
// no multiplication is needed.
template <bool Inverse>
inline __attribute__((always_inline)) void FirstTwoStages(double* x, double* y, int n)
{
    for (int i = 0; i < n; i += 4) {
        // span 1: (i, i+1) and (i+2, i+3) with twiddle (1, 0)
        const double a0 = x[i] + x[i + 1], a1 = x[i] - x[i + 1];
        const double b0 = y[i] + y[i + 1], b1 = y[i] - y[i + 1];
        const double a2 = x[i + 2] + x[i + 3], a3 = x[i + 2] - x[i + 3];
        const double b2 = y[i + 2] + y[i + 3], b3 = y[i + 2] - y[i + 3];
        // span 2: (i, i+2) with twiddle (1, 0); (i+1, i+3) with (-0, +-1)
        x[i] = a0 + a2;
        x[i + 2] = a0 - a2;
        y[i] = b0 + b2;
        y[i + 2] = b0 - b2;
        const double dx = Inverse ? -b3 : b3;
        const double dy = Inverse ? a3 : -a3;
        x[i + 1] = a1 + dx;
        x[i + 3] = a1 - dx;
        y[i + 1] = b1 + dy;
        y[i + 3] = b1 - dy;
    }
}

// One stage of span k (Fixed: k known at compile time, or 0).
template <bool Inverse, int Fixed>
inline __attribute__((always_inline)) void Stage(const FftTables& tables, double* re, double* im,
                                                 int k)
{
    const int span = Fixed ? Fixed : k;
    const int n = tables.n;
    const double* cw = tables.stageCos.data() + span - 1;
    const double* sw = tables.stageSin.data() + span - 1;
    for (int base = 0; base < n; base += 2 * span) {
        ButterflyBlock<Inverse>(re + base, im + base, re + base + span, im + base + span, cw, sw,
                                span);
    }
}

template <bool Inverse>
inline __attribute__((always_inline)) void Transform(const FftTables& tables, double* re,
                                                     double* im)
{
    const int n = tables.n;
    FirstTwoStages<Inverse>(re, im, n);
    // Short blocks get a fixed length so their loops unroll.
    if (n > 4) {
        Stage<Inverse, 4>(tables, re, im, 4);
    }
    if (n > 8) {
        Stage<Inverse, 8>(tables, re, im, 8);
    }
    for (int k = 16; k < n; k *= 2) {
        Stage<Inverse, 0>(tables, re, im, k);
    }
}

// The same code built for wider vector registers where the processor has
// them. Products are never fused with sums (no FMA), so the numbers are
// those of the plain build.
QUILLABY_TARGET_256 void WideTransform(const FftTables& tables, double* re, double* im,
                                       bool inverse)
{
    if (inverse) {
        Transform<true>(tables, re, im);
    } else {
        Transform<false>(tables, re, im);
    }
}

void PlainTransform(const FftTables& tables, double* re, double* im, bool inverse)
{
    if (inverse) {
        Transform<true>(tables, re, im);
    } else {
        Transform<false>(tables, re, im);
    }
}

void RunStages(const FftTables& tables, double* re, double* im, bool inverse)
{
    if (WidestVectors() != VectorWidth::kBase) {
        WideTransform(tables, re, im, inverse);
    } else {
        PlainTransform(tables, re, im, inverse);
    }
}

// The radix-4 butterfly of the self-sorting transform on a, b, c, d, its
// outputs multiplied by the twiddles w^0 .. w^3 (cos and the forward-sign
// sine of each; the inverse uses the conjugates).
template <bool Inverse> struct Radix4 {
    double y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;

    inline __attribute__((always_inline))
    Radix4(double ar, double ai, double br, double bi, double cr, double ci, double dr, double di,
           double c1, double s1, double c2, double s2, double c3, double s3)
    {
        if (Inverse) {
            s1 = -s1;
            s2 = -s2;
            s3 = -s3;
        }
        const double apcR = ar + cr, apcI = ai + ci;
        const double amcR = ar - cr, amcI = ai - ci;
        const double bpdR = br + dr, bpdI = bi + di;
        // j (b - d), with j = i forward and -i inverse
        const double jR = Inverse ? bi - di : di - bi;
        const double jI = Inverse ? dr - br : br - dr;
        const double t1R = amcR - jR, t1I = amcI - jI;
        const double t2R = apcR - bpdR, t2I = apcI - bpdI;
        const double t3R = amcR + jR, t3I = amcI + jI;
        y0r = apcR + bpdR;
        y0i = apcI + bpdI;
        y1r = t1R * c1 - t1I * s1;
        y1i = t1R * s1 + t1I * c1;
        y2r = t2R * c2 - t2I * s2;
        y2i = t2R * s2 + t2I * c2;
        y3r = t3R * c3 - t3I * s3;
        y3i = t3R * s3 + t3I * c3;
    }
};

// A run of s butterflies whose inputs and outputs each lie side by side.
template <bool Inverse>
inline __attribute__((always_inline)) void
ButterflyRun(const double* __restrict ar, const double* __restrict ai, const double* __restrict br,
             const double* __restrict bi, const double* __restrict cr, const double* __restrict ci,
             const double* __restrict dr, const double* __restrict di, double* __restrict y0r,
             double* __restrict y0i, double* __restrict y1r, double* __restrict y1i,
             double* __restrict y2r, double* __restrict y2i, double* __restrict y3r,
             double* __restrict y3i, const double* w, int s)
{
    for (int q = 0; q < s; ++q) {
        const Radix4<Inverse> b(ar[q], ai[q], br[q], bi[q], cr[q], ci[q], dr[q], di[q], w[0], w[1],
                                w[2], w[3], w[4], w[5]);
        y0r[q] = b.y0r;
        y0i[q] = b.y0i;
        y1r[q] = b.y1r;
        y1i[q] = b.y1i;
        y2r[q] = b.y2r;
        y2i[q] = b.y2i;
        y3r[q] = b.y3r;
        y3i[q] = b.y3i;
    }
}

// One radix-4 stage of the self-sorting transform: sequences of length 4m
// at stride s become sequences of length m at stride 4s. Every access is
// sequential. tw: the stage's twiddles (six runs of m). Fixed: s known at
// compile time, or 0.
template <bool Inverse, int Fixed>
inline __attribute__((always_inline)) void SelfSortingStage(const double* tw, const double* xr,
                                                            const double* xi, double* yr,
                                                            double* yi, int m, int stride)
{
    const std::ptrdiff_t s = Fixed ? Fixed : stride;
    for (int p = 0; p < m; ++p) {
        const double w[6] = {tw[p],         tw[m + p],     tw[2 * m + p],
                             tw[3 * m + p], tw[4 * m + p], tw[5 * m + p]};
        const double* ar = xr + s * p;
        const double* ai = xi + s * p;
        double* y0r = yr + 4 * s * p;
        double* y0i = yi + 4 * s * p;
        const std::ptrdiff_t sm = s * m;
        ButterflyRun<Inverse>(ar, ai, ar + sm, ai + sm, ar + 2 * sm, ai + 2 * sm, ar + 3 * sm,
                              ai + 3 * sm, y0r, y0i, y0r + s, y0i + s, y0r + 2 * s, y0i + 2 * s,
                              y0r + 3 * s, y0i + 3 * s, w, static_cast<int>(s));
    }
}

// The first stage (stride 1): one butterfly per p, so the loop runs across
// p, where inputs and twiddles lie side by side.
template <bool Inverse>
inline __attribute__((always_inline)) void
FirstSelfSortingStage(const double* __restrict tw, const double* __restrict xr,
                      const double* __restrict xi, double* __restrict yr, double* __restrict yi,
                      int m)
{
    for (int p = 0; p < m; ++p) {
        const Radix4<Inverse> b(xr[p], xi[p], xr[m + p], xi[m + p], xr[2 * m + p], xi[2 * m + p],
                                xr[3 * m + p], xi[3 * m + p], tw[p], tw[m + p], tw[2 * m + p],
                                tw[3 * m + p], tw[4 * m + p], tw[5 * m + p]);
        yr[4 * p] = b.y0r;
        yi[4 * p] = b.y0i;
        yr[4 * p + 1] = b.y1r;
        yi[4 * p + 1] = b.y1i;
        yr[4 * p + 2] = b.y2r;
        yi[4 * p + 2] = b.y2i;
        yr[4 * p + 3] = b.y3r;
        yi[4 * p + 3] = b.y3i;
    }
}

template <bool Inverse>
inline __attribute__((always_inline)) void SelfSorting(const FftTables& tables, double* re,
                                                       double* im, double* workRe, double* workIm)
{
    const int n = tables.n;
    double* xr = re;
    double* xi = im;
    double* yr = workRe;
    double* yi = workIm;
    const double* tw = tables.radix4Twiddles.data();
    int s = 1;
    for (int m = n / 4; m >= 1; m /= 4, s *= 4) {
        if (s == 1) {
            FirstSelfSortingStage<Inverse>(tw, xr, xi, yr, yi, m);
        } else if (s == 4) {
            SelfSortingStage<Inverse, 4>(tw, xr, xi, yr, yi, m, s);
        } else {
            SelfSortingStage<Inverse, 0>(tw, xr, xi, yr, yi, m, s);
        }
        tw += 6 * m;
        std::swap(xr, yr);
        std::swap(xi, yi);
    }
    if (s < n) {
        // one radix-2 stage left (n an odd power of two), twiddles all 1
        for (int q = 0; q < s; ++q) {
            yr[q] = xr[q] + xr[q + s];
            yi[q] = xi[q] + xi[q + s];
            yr[q + s] = xr[q] - xr[q + s];
            yi[q + s] = xi[q] - xi[q + s];
        }
        std::swap(xr, yr);
        std::swap(xi, yi);
    }
    if (xr != re) {
        std::copy(xr, xr + n, re);
        std::copy(xi, xi + n, im);
    }
}

const FftTables& SharedTablesFor(int n)
{
    static std::mutex lock;
    static std::map<int, std::unique_ptr<FftTables>> cache;
    const std::lock_guard<std::mutex> guard(lock);
    auto& slot = cache[n];
    if (!slot) {
        slot = BuildTables(n);
    }
    return *slot;
}

QUILLABY_TARGET_256 void WideSelfSorting(const FftTables& tables, double* re, double* im,
                                         double* workRe, double* workIm, bool inverse)
{
    if (inverse) {
        SelfSorting<true>(tables, re, im, workRe, workIm);
    } else {
        SelfSorting<false>(tables, re, im, workRe, workIm);
    }
}

QUILLABY_TARGET_512 void WidestSelfSorting(const FftTables& tables, double* re, double* im,
                                           double* workRe, double* workIm, bool inverse)
{
    if (inverse) {
        SelfSorting<true>(tables, re, im, workRe, workIm);
    } else {
        SelfSorting<false>(tables, re, im, workRe, workIm);
    }
}

} // namespace

void SelfSortingFft(const FftTables& tables, double* re, double* im, double* workRe, double* workIm,
                    bool inverse)
{
    switch (WidestVectors()) {
    case VectorWidth::k512:
        WidestSelfSorting(tables, re, im, workRe, workIm, inverse);
        return;
    case VectorWidth::k256:
        WideSelfSorting(tables, re, im, workRe, workIm, inverse);
        return;
    case VectorWidth::kBase:
        break;
    }
    if (inverse) {
        SelfSorting<true>(tables, re, im, workRe, workIm);
    } else {
        SelfSorting<false>(tables, re, im, workRe, workIm);
    }
}

bool IsTransformSize(int n)
{
    return n >= 4 && (n & (n - 1)) == 0;
}

double HammingWeight(int i, int n)
{
    const double theta = 2.0 * 3.141592653589793 * i / (n - 1);
    return 0.54 - 0.46 * std::cos(theta);
}

const FftTables& TablesFor(int n)
{
    // The sizes this thread asked for last: once a thread has its tables it
    // takes no lock (the tables live as long as the process).
    thread_local std::pair<int, const FftTables*> recent[4] = {};
    const auto known = std::find_if(std::begin(recent), std::end(recent), [n](const auto& r) {
        return r.second != nullptr && r.first == n;
    });
    if (known != std::end(recent)) {
        return *known->second;
    }
    const FftTables& tables = SharedTablesFor(n);
    std::rotate(std::begin(recent), std::end(recent) - 1, std::end(recent));
    recent[0] = {n, &tables};
    return tables;
}

void FftWithTables(const FftTables& tables, double* re, double* im, bool inverse)
{
    for (const auto& pair : tables.swaps) {
        std::swap(re[pair.first], re[pair.second]);
        std::swap(im[pair.first], im[pair.second]);
    }
    FftOfPermuted(tables, re, im, inverse);
}

void FftOfPermuted(const FftTables& tables, double* re, double* im, bool inverse)
{
    const int n = tables.n;
    RunStages(tables, re, im, inverse);
    if (!inverse) {
        const double scale = 1.0 / n; // exact: n is a power of two
        for (int i = 0; i < n; ++i) {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}
