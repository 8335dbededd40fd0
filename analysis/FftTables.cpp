#include "FftTables.h"

#include "FftPrimitives.h"

#include <algorithm>
#include <cmath>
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
#if defined(__x86_64__) && defined(__GNUC__)
#define QUILLABY_WIDE_VECTORS 1
__attribute__((target("avx2"))) void WideTransform(const FftTables& tables, double* re, double* im,
                                                   bool inverse)
{
    if (inverse) {
        Transform<true>(tables, re, im);
    } else {
        Transform<false>(tables, re, im);
    }
}

bool HasWideVectors()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#endif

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
#ifdef QUILLABY_WIDE_VECTORS
    if (HasWideVectors()) {
        WideTransform(tables, re, im, inverse);
        return;
    }
#endif
    PlainTransform(tables, re, im, inverse);
}

// One radix-4 stage of the self-sorting transform: sequences of length 4m
// at stride s become sequences of length m at stride 4s. Every access is
// sequential. Fixed: s known at compile time (the first stage), or 0.
template <bool Inverse, int Fixed>
inline __attribute__((always_inline)) void
SelfSortingStage(const FftTables& tables, const double* __restrict xr, const double* __restrict xi,
                 double* __restrict yr, double* __restrict yi, int m, int stride)
{
    const int s = Fixed ? Fixed : stride;
    const int n = tables.n;
    const double* sine = tables.sine.data();
    const int step = n / (4 * m); // table entries per unit of p
    for (int p = 0; p < m; ++p) {
        // w^p, w^2p, w^3p with w = e^(-+2 pi i / 4m)
        const double c1 = sine[p * step + n / 4], c2 = sine[2 * p * step + n / 4];
        const double c3 = sine[3 * p * step + n / 4];
        const double s1 = Inverse ? sine[p * step] : -sine[p * step];
        const double s2 = Inverse ? sine[2 * p * step] : -sine[2 * p * step];
        const double s3 = Inverse ? sine[3 * p * step] : -sine[3 * p * step];
        const double* ar = xr + s * p;
        const double* ai = xi + s * p;
        const double* br = ar + s * m;
        const double* bi = ai + s * m;
        const double* cr = br + s * m;
        const double* ci = bi + s * m;
        const double* dr = cr + s * m;
        const double* di = ci + s * m;
        double* y0r = yr + 4 * s * p;
        double* y0i = yi + 4 * s * p;
        for (int q = 0; q < s; ++q) {
            const double apcR = ar[q] + cr[q], apcI = ai[q] + ci[q];
            const double amcR = ar[q] - cr[q], amcI = ai[q] - ci[q];
            const double bpdR = br[q] + dr[q], bpdI = bi[q] + di[q];
            // j (b - d), with j = i forward and -i inverse
            const double jR = Inverse ? bi[q] - di[q] : di[q] - bi[q];
            const double jI = Inverse ? dr[q] - br[q] : br[q] - dr[q];
            const double t1R = amcR - jR, t1I = amcI - jI;
            const double t2R = apcR - bpdR, t2I = apcI - bpdI;
            const double t3R = amcR + jR, t3I = amcI + jI;
            y0r[q] = apcR + bpdR;
            y0i[q] = apcI + bpdI;
            y0r[s + q] = t1R * c1 - t1I * s1;
            y0i[s + q] = t1R * s1 + t1I * c1;
            y0r[2 * s + q] = t2R * c2 - t2I * s2;
            y0i[2 * s + q] = t2R * s2 + t2I * c2;
            y0r[3 * s + q] = t3R * c3 - t3I * s3;
            y0i[3 * s + q] = t3R * s3 + t3I * c3;
        }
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
    int s = 1;
    for (int m = n / 4; m >= 1; m /= 4, s *= 4) {
        if (s == 1) {
            SelfSortingStage<Inverse, 1>(tables, xr, xi, yr, yi, m, s);
        } else {
            SelfSortingStage<Inverse, 0>(tables, xr, xi, yr, yi, m, s);
        }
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

#ifdef QUILLABY_WIDE_VECTORS
__attribute__((target("avx2"))) void WideSelfSorting(const FftTables& tables, double* re,
                                                     double* im, double* workRe, double* workIm,
                                                     bool inverse)
{
    if (inverse) {
        SelfSorting<true>(tables, re, im, workRe, workIm);
    } else {
        SelfSorting<false>(tables, re, im, workRe, workIm);
    }
}
#endif

} // namespace

void SelfSortingFft(const FftTables& tables, double* re, double* im, double* workRe, double* workIm,
                    bool inverse)
{
#ifdef QUILLABY_WIDE_VECTORS
    if (HasWideVectors()) {
        WideSelfSorting(tables, re, im, workRe, workIm, inverse);
        return;
    }
#endif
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
    static std::mutex lock;
    static std::map<int, std::unique_ptr<FftTables>> cache;
    const std::lock_guard<std::mutex> guard(lock);
    auto& slot = cache[n];
    if (!slot) {
        slot = BuildTables(n);
    }
    return *slot;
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
