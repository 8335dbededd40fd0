#include "TimeWarp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>

namespace
{

// The cells searched: for each frame i of the first sequence, the frames
// [lo[i], hi[i]) of the second. Both bounds never decrease, lo[0] is 0,
// hi[last] is the second sequence's length, and lo[i] <= hi[i - 1], so every
// cell of the band can be reached from (0, 0). Frame numbers are held in 32
// bits (over a year of frames at 10 ms).
struct Band {
    std::vector<std::uint32_t> lo;
    std::vector<std::uint32_t> hi;
};

// Where the best path into a cell came from.
enum Step : std::uint8_t { kStart, kFromA, kFromB, kFromBoth };

// The step of every cell of a band, four to a byte: a long recording's band
// holds tens of millions of cells.
class StepTable
{
public:
    explicit StepTable(std::size_t cells) : m_bits((cells + 3) / 4, 0) {}
    void Set(std::size_t cell, std::uint8_t step)
    {
        m_bits[cell / 4] |= static_cast<std::uint8_t>(step << (cell % 4 * 2));
    }
    std::uint8_t Get(std::size_t cell) const { return (m_bits[cell / 4] >> (cell % 4 * 2)) & 3; }

private:
    std::vector<std::uint8_t> m_bits;
};

FeatureSequence Halved(const FeatureSequence& s)
{
    FeatureSequence half;
    half.dims = s.dims;
    half.hopSeconds = s.hopSeconds * 2;
    const std::size_t frames = s.Frames();
    half.values.reserve((frames + 1) / 2 * s.dims);
    for (std::size_t i = 0; i < frames; i += 2) {
        const float* x = s.Frame(i);
        const float* y = i + 1 < frames ? s.Frame(i + 1) : x;
        for (int d = 0; d < s.dims; ++d)
            half.values.push_back(0.5f * (x[d] + y[d]));
    }
    return half;
}

// The frames of Halved(s), each made when first read and kept only while
// it may be read again: the search reads the first sequence's frames in
// order and the second's in a window no wider than the band that only moves
// forward, so a long sequence's halves are never held whole.
class HalvedView
{
public:
    HalvedView(const FeatureSequence& s, std::size_t window)
        : dims(s.dims), m_s(s), m_frames((s.Frames() + 1) / 2),
          m_window(std::max<std::size_t>(window, 1)),
          m_kept(m_window * static_cast<std::size_t>(s.dims))
    {
    }
    std::size_t Frames() const { return m_frames; }
    // Frame i; valid until a frame `window` or more beyond it is read.
    const float* Frame(std::size_t i)
    {
        for (; m_made <= i; ++m_made) {
            const std::size_t frames = m_s.Frames();
            const float* x = m_s.Frame(2 * m_made);
            const float* y = 2 * m_made + 1 < frames ? m_s.Frame(2 * m_made + 1) : x;
            float* to = Slot(m_made);
            for (int d = 0; d < dims; ++d)
                to[d] = 0.5f * (x[d] + y[d]);
        }
        return Slot(i);
    }

    const int dims;

private:
    float* Slot(std::size_t i)
    {
        return m_kept.data() + (i % m_window) * static_cast<std::size_t>(dims);
    }

    const FeatureSequence& m_s;
    std::size_t m_frames;
    std::size_t m_window;
    std::vector<float> m_kept;
    std::size_t m_made = 0;
};

Band FullBand(std::size_t n, std::size_t m)
{
    return {std::vector<std::uint32_t>(n, 0),
            std::vector<std::uint32_t>(n, static_cast<std::uint32_t>(m))};
}

// The band around a path found on the halved sequences.
Band Project(const std::vector<WarpStep>& coarse, std::size_t n, std::size_t m, std::size_t radius)
{
    std::vector<std::uint32_t> first(n, static_cast<std::uint32_t>(m));
    std::vector<std::uint32_t> last(n, 0);
    for (const WarpStep& step : coarse) {
        for (std::size_t i = 2 * step.a; i < std::min(n, 2 * step.a + 2); ++i) {
            first[i] = static_cast<std::uint32_t>(
                std::min<std::size_t>(first[i], std::min(2 * step.b, m - 1)));
            last[i] = static_cast<std::uint32_t>(
                std::max<std::size_t>(last[i], std::min(2 * step.b + 1, m - 1)));
        }
    }
    Band band;
    band.lo.resize(n);
    band.hi.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = first[i >= radius ? i - radius : 0];
        const std::size_t to = last[std::min(n - 1, i + radius)];
        band.lo[i] = static_cast<std::uint32_t>(from >= radius ? from - radius : 0);
        band.hi[i] = static_cast<std::uint32_t>(std::min(m, to + radius + 1));
    }
    band.lo[0] = 0;
    band.hi[n - 1] = static_cast<std::uint32_t>(m);
    return band;
}

// The widest row of a band.
std::size_t Widest(const Band& band)
{
    std::size_t widest = 0;
    for (std::size_t i = 0; i < band.lo.size(); ++i)
        widest = std::max<std::size_t>(widest, band.hi[i] - band.lo[i]);
    return widest;
}

// A and B: FeatureSequence or HalvedView.
template <typename A, typename B> std::vector<WarpStep> AlignInBand(A& a, B& b, const Band& band)
{
    const std::size_t n = a.Frames();
    const double inf = std::numeric_limits<double>::infinity();
    const auto width = [&band](std::size_t i) {
        return static_cast<std::size_t>(band.hi[i] - band.lo[i]);
    };
    std::size_t cells = 0;
    for (std::size_t i = 0; i < n; ++i)
        cells += width(i);
    StepTable steps(cells);
    std::vector<double> previous;
    std::vector<double> current;
    std::size_t prevLo = 0;
    std::size_t prevHi = 0;
    std::size_t rowStart = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t lo = band.lo[i];
        const std::size_t hi = band.hi[i];
        current.assign(hi - lo, inf);
        for (std::size_t j = lo; j < hi; ++j) {
            double best = inf;
            std::uint8_t from = kStart;
            if (i == 0 && j == 0) {
                best = 0.0;
            } else {
                if (i > 0 && j > 0 && j - 1 >= prevLo && j - 1 < prevHi &&
                    previous[j - 1 - prevLo] < best) {
                    best = previous[j - 1 - prevLo];
                    from = kFromBoth;
                }
                if (i > 0 && j >= prevLo && j < prevHi && previous[j - prevLo] < best) {
                    best = previous[j - prevLo];
                    from = kFromA;
                }
                if (j > lo && current[j - 1 - lo] < best) {
                    best = current[j - 1 - lo];
                    from = kFromB;
                }
            }
            current[j - lo] = best + FrameDistance(a.Frame(i), b.Frame(j), a.dims);
            steps.Set(rowStart + (j - lo), from);
        }
        previous.swap(current);
        prevLo = lo;
        prevHi = hi;
        rowStart += hi - lo;
    }

    // Back from the last cell, twice: to count the steps, then to note them,
    // so the path is made at its size at once.
    const auto walk = [&](auto&& visit) {
        std::size_t i = n - 1;
        std::size_t j = b.Frames() - 1;
        std::size_t row = cells - width(i);
        for (;;) {
            visit(i, j);
            const std::uint8_t from = steps.Get(row + (j - band.lo[i]));
            if (from == kStart)
                break;
            if (from != kFromB) {
                --i;
                row -= width(i);
            }
            if (from != kFromA)
                --j;
        }
    };
    std::size_t length = 0;
    walk([&length](std::size_t, std::size_t) { ++length; });
    std::vector<WarpStep> path(length);
    walk([&path, &length](std::size_t i, std::size_t j) { path[--length] = {i, j}; });
    return path;
}

// WarpPath(Halved(a), Halved(b), options), but with the halves made as the
// search reads them: beside two long sequences, their halves are never held
// whole (their quarters are, while the coarser levels are searched).
std::vector<WarpStep> PathOfHalves(const FeatureSequence& a, const FeatureSequence& b,
                                   const WarpOptions& options)
{
    const std::size_t n = (a.Frames() + 1) / 2;
    const std::size_t m = (b.Frames() + 1) / 2;
    const std::size_t full = std::max<std::size_t>(options.fullSize, 2);
    if (n * m <= full * full || n <= 2 || m <= 2)
        return WarpPath(Halved(a), Halved(b), options);
    Band band;
    {
        const FeatureSequence quarterA = Halved(Halved(a));
        const FeatureSequence quarterB = Halved(Halved(b));
        const std::vector<WarpStep> coarse = WarpPath(quarterA, quarterB, options);
        band = Project(coarse, n, m, options.radius);
    }
    HalvedView halfA(a, 1);
    HalvedView halfB(b, Widest(band));
    return AlignInBand(halfA, halfB, band);
}

} // namespace

double FrameDistance(const float* x, const float* y, int dims)
{
    double sum = 0.0;
    for (int d = 0; d < dims; ++d) {
        const double diff = static_cast<double>(x[d]) - y[d];
        sum += diff * diff;
    }
    return std::sqrt(sum);
}

std::vector<WarpStep> WarpPath(const FeatureSequence& a, const FeatureSequence& b,
                               const WarpOptions& options)
{
    const std::size_t n = a.Frames();
    const std::size_t m = b.Frames();
    if (n == 0 || m == 0 || a.dims != b.dims)
        return {};
    const std::size_t full = std::max<std::size_t>(options.fullSize, 2);
    if (n * m <= full * full || n <= 2 || m <= 2)
        return AlignInBand(a, b, FullBand(n, m));
    Band band;
    {
        // The coarse path goes before the finer level is searched.
        const std::vector<WarpStep> coarse = PathOfHalves(a, b, options);
        band = Project(coarse, n, m, options.radius);
    }
    return AlignInBand(a, b, band);
}

double PathCost(const FeatureSequence& a, const FeatureSequence& b,
                const std::vector<WarpStep>& path)
{
    return std::accumulate(path.begin(), path.end(), 0.0, [&](double sum, const WarpStep& step) {
        return sum + FrameDistance(a.Frame(step.a), b.Frame(step.b), a.dims);
    });
}
