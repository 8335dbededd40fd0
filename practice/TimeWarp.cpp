#include "TimeWarp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <utility>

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

// Frame i + 1 is read before frame i, so that a FeatureWindow of two frames
// keeps both.
template <typename S> void HalfFrame(S& s, std::size_t i, float* to)
{
    const float* y = 2 * i + 1 < s.Frames() ? s.Frame(2 * i + 1) : nullptr;
    const float* x = s.Frame(2 * i);
    if (y == nullptr)
        y = x;
    for (int d = 0; d < s.dims; ++d)
        to[d] = 0.5f * (x[d] + y[d]);
}

// S: FeatureSequence or FeatureWindow.
template <typename S> FeatureSequence Halved(S&& s)
{
    FeatureSequence half;
    half.dims = s.dims;
    half.hopSeconds = s.hopSeconds * 2;
    const std::size_t frames = (s.Frames() + 1) / 2;
    half.values.resize(frames * s.dims);
    for (std::size_t i = 0; i < frames; ++i)
        HalfFrame(s, i, half.values.data() + i * s.dims);
    return half;
}

// The frames of Halved(s), each made when first read and kept only while
// it may be read again: the search reads the first sequence's frames in
// order and the second's in a window no wider than the band that only moves
// forward, so a long sequence's halves are never held whole.
template <typename S> class HalvedView
{
public:
    HalvedView(S& s, std::size_t window)
        : dims(s.dims), m_s(s), m_frames((s.Frames() + 1) / 2),
          m_window(std::max<std::size_t>(window, 1)),
          m_kept(m_window * static_cast<std::size_t>(s.dims))
    {
    }
    std::size_t Frames() const { return m_frames; }
    // Frame i; valid until a frame `window` or more beyond it is read.
    const float* Frame(std::size_t i)
    {
        for (; m_made <= i; ++m_made)
            HalfFrame(m_s, m_made, Slot(m_made));
        return Slot(i);
    }

    const int dims;

private:
    float* Slot(std::size_t i)
    {
        return m_kept.data() + (i % m_window) * static_cast<std::size_t>(dims);
    }

    S& m_s;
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

// A and B: FeatureSequence, FeatureWindow or HalvedView. The band is freed before the
// path is made.
template <typename A, typename B> std::vector<WarpStep> AlignInBand(A& a, B& b, Band band)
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

    // Back from the last cell, noting each move (two bits) so the steps and
    // the band can go before the path is made at its size.
    std::vector<std::uint8_t> moves;
    std::size_t count = 0;
    {
        std::size_t i = n - 1;
        std::size_t j = b.Frames() - 1;
        std::size_t row = cells - width(i);
        for (;;) {
            const std::uint8_t from = steps.Get(row + (j - band.lo[i]));
            if (from == kStart)
                break;
            if (count % 4 == 0)
                moves.push_back(0);
            moves.back() |= static_cast<std::uint8_t>(from << (count % 4 * 2));
            ++count;
            if (from != kFromB) {
                --i;
                row -= width(i);
            }
            if (from != kFromA)
                --j;
        }
    }
    steps = StepTable(0);
    band = Band{};
    std::vector<WarpStep> path(count + 1);
    std::size_t i = n - 1;
    std::size_t j = b.Frames() - 1;
    for (std::size_t k = 0;; ++k) {
        path[count - k] = {i, j};
        if (k == count)
            break;
        const std::uint8_t from = (moves[k / 4] >> (k % 4 * 2)) & 3;
        if (from != kFromB)
            --i;
        if (from != kFromA)
            --j;
    }
    return path;
}

// A sequence as the search reads it: a FeatureSequence as it is, a
// FeatureFile through a window of `window` frames.
const FeatureSequence& Reader(const FeatureSequence& s, std::size_t)
{
    return s;
}
FeatureWindow Reader(const FeatureFile& file, std::size_t window)
{
    return FeatureWindow(file, window);
}

// WarpPath(Halved(a), Halved(b), options), but with the halves made as the
// search reads them: beside two long sequences, their halves are never held
// whole (their quarters are, while the coarser levels are searched).
template <typename A, typename B>
std::vector<WarpStep> PathOfHalves(const A& a, const B& b, const WarpOptions& options)
{
    const std::size_t n = (a.Frames() + 1) / 2;
    const std::size_t m = (b.Frames() + 1) / 2;
    const std::size_t full = std::max<std::size_t>(options.fullSize, 2);
    if (n * m <= full * full || n <= 2 || m <= 2)
        return WarpPath(Halved(Reader(a, 2)), Halved(Reader(b, 2)), options);
    Band band;
    {
        const FeatureSequence quarterA = Halved(Halved(Reader(a, 2)));
        const FeatureSequence quarterB = Halved(Halved(Reader(b, 2)));
        const std::vector<WarpStep> coarse = WarpPath(quarterA, quarterB, options);
        band = Project(coarse, n, m, options.radius);
    }
    auto&& readA = Reader(a, 2);
    auto&& readB = Reader(b, 2);
    HalvedView halfA(readA, 1);
    HalvedView halfB(readB, Widest(band));
    return AlignInBand(halfA, halfB, std::move(band));
}

template <typename A, typename B>
std::vector<WarpStep> WarpPathOf(const A& a, const B& b, const WarpOptions& options)
{
    const std::size_t n = a.Frames();
    const std::size_t m = b.Frames();
    const std::size_t full = std::max<std::size_t>(options.fullSize, 2);
    if (n * m <= full * full || n <= 2 || m <= 2) {
        auto&& readA = Reader(a, 1);
        auto&& readB = Reader(b, m);
        return AlignInBand(readA, readB, FullBand(n, m));
    }
    Band band;
    {
        // The coarse path goes before the finer level is searched.
        const std::vector<WarpStep> coarse = PathOfHalves(a, b, options);
        band = Project(coarse, n, m, options.radius);
    }
    auto&& readA = Reader(a, 1);
    auto&& readB = Reader(b, Widest(band));
    return AlignInBand(readA, readB, std::move(band));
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
    if (a.Frames() == 0 || b.Frames() == 0 || a.dims != b.dims)
        return {};
    return WarpPathOf(a, b, options);
}

std::vector<WarpStep> WarpPath(const FeatureFile& a, const FeatureFile& b,
                               const WarpOptions& options)
{
    if (a.Frames() == 0 || b.Frames() == 0 || a.Dims() != b.Dims())
        return {};
    return WarpPathOf(a, b, options);
}

double PathCost(const FeatureSequence& a, const FeatureSequence& b,
                const std::vector<WarpStep>& path)
{
    return std::accumulate(path.begin(), path.end(), 0.0, [&](double sum, const WarpStep& step) {
        return sum + FrameDistance(a.Frame(step.a), b.Frame(step.b), a.dims);
    });
}
