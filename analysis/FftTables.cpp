#include "FftTables.h"

#include "SpectralPrimitives.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace {

std::unique_ptr<FftTables> BuildTables(int n)
{
    auto t = std::make_unique<FftTables>();
    t->n = n;
    t->sine.resize(static_cast<size_t>(n) + n / 4);
    MakeSineTable(n, t->sine.data());
    t->bitReverse.resize(n);
    MakeBitReverseTable(n, t->bitReverse.data());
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

// One butterfly stage of span k over the whole array. Blocks are walked in
// memory order; each butterfly does exactly the arithmetic of the classic
// twiddle-outer loop, so the numbers are the same.
void ForwardStage(double* x, double* y, int n, int k, const double* cw, const double* sw)
{
    for (int base = 0; base < n; base += 2 * k) {
        double* xi = x + base;
        double* yi = y + base;
        double* xm = xi + k;
        double* ym = yi + k;
        for (int j = 0; j < k; ++j) {
            const double dx = sw[j] * ym[j] + cw[j] * xm[j];
            const double dy = cw[j] * ym[j] - sw[j] * xm[j];
            xm[j] = xi[j] - dx;
            xi[j] = xi[j] + dx;
            ym[j] = yi[j] - dy;
            yi[j] = yi[j] + dy;
        }
    }
}

// The same with the sine negated: (-s)*y + c*x equals c*x - s*y exactly.
void InverseStage(double* x, double* y, int n, int k, const double* cw, const double* sw)
{
    for (int base = 0; base < n; base += 2 * k) {
        double* xi = x + base;
        double* yi = y + base;
        double* xm = xi + k;
        double* ym = yi + k;
        for (int j = 0; j < k; ++j) {
            const double dx = cw[j] * xm[j] - sw[j] * ym[j];
            const double dy = cw[j] * ym[j] + sw[j] * xm[j];
            xm[j] = xi[j] - dx;
            xi[j] = xi[j] + dx;
            ym[j] = yi[j] - dy;
            yi[j] = yi[j] + dy;
        }
    }
}

} // namespace

bool IsTransformSize(int n) { return n >= 4 && (n & (n - 1)) == 0; }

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
    const int n = tables.n;
    const int* rev = tables.bitReverse.data();
    for (int i = 0; i < n; ++i) {
        const int j = rev[i];
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
    }
    for (int k = 1; k < n; k *= 2) {
        const double* cw = tables.stageCos.data() + k - 1;
        const double* sw = tables.stageSin.data() + k - 1;
        if (inverse) {
            InverseStage(re, im, n, k, cw, sw);
        } else {
            ForwardStage(re, im, n, k, cw, sw);
        }
    }
    if (!inverse) {
        const double scale = 1.0 / n; // exact: n is a power of two
        for (int i = 0; i < n; ++i) {
            re[i] *= scale;
            im[i] *= scale;
        }
    }
}
