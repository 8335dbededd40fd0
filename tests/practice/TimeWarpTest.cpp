/*
 * Checks that WarpPath returns a valid monotone path whose cost equals the full
 * dynamic-programming optimum, including with banded options, and that it recovers a known
 * threefold repetition exactly. Empty or mismatched sequences give no path. The last test stores
 * the same sequences in FeatureFile objects, appending them in uneven pieces and then normalising.
 * It checks that reading through a FeatureWindow gives the values NormaliseFeatures makes in
 * memory, and that warping the files gives the same path as warping the sequences in memory.
 */
#include "TimeWarp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

FeatureSequence RandomWalk(std::size_t frames, int dims, unsigned seed)
{
    // hopSeconds is left at its default, since only the frame values matter to the warp.
    FeatureSequence s;
    s.dims = dims;
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::vector<float> at(dims, 0.0f);
    for (std::size_t i = 0; i < frames; ++i)
        for (int d = 0; d < dims; ++d) {
            // Each value adds a unit Gaussian step to the one before, with no decay, so frames far
            // apart differ widely. This keeps the optimal path sharply defined.
            at[d] += gauss(random);
            s.values.push_back(at[d]);
        }
    return s;
}

// `s` played at another pace: frame i of the result is frame
// floor(i * source / frames) of s, plus a little noise.
FeatureSequence Warped(const FeatureSequence& s, std::size_t frames, unsigned seed)
{
    FeatureSequence out;
    out.dims = s.dims;
    std::mt19937 random(seed);
    // The noise has a standard deviation of 0.1, small against the walk's unit steps, so the
    // warped copy still matches its source frames best.
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    for (std::size_t i = 0; i < frames; ++i) {
        // A pace that varies: slow, then fast.
        const double x = static_cast<double>(i) / frames;
        // The map 0.6 x^2 + 0.4 x runs from 0 to 1 with a slope rising from 0.4 to 1.6. For
        // example, with a 60-frame source and 45 output frames, i = 22 gives x of about 0.489, a
        // warped value of about 0.339 and source frame 20.
        const double warped = x * x * 0.6 + x * 0.4;
        const std::size_t j =
            std::min(s.Frames() - 1, static_cast<std::size_t>(warped * s.Frames()));
        for (int d = 0; d < s.dims; ++d)
            out.values.push_back(s.Frame(j)[d] + gauss(random));
    }
    return out;
}

// The optimal cost by the textbook recursion over every cell.
double FullCost(const FeatureSequence& a, const FeatureSequence& b)
{
    // The cost at each cell is the Euclidean distance plus the cheapest of the three neighbours
    // before it. The start cell has no predecessor and begins at 0. Both sequences must be
    // nonempty, since the result is read from the last cell.
    const std::size_t n = a.Frames();
    const std::size_t m = b.Frames();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> c(n, std::vector<double>(m, inf));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < m; ++j) {
            double d = 0.0;
            for (int k = 0; k < a.dims; ++k)
                d += std::pow(a.Frame(i)[k] - b.Frame(j)[k], 2);
            d = std::sqrt(d);
            double best = (i == 0 && j == 0) ? 0.0 : inf;
            if (i > 0)
                best = std::min(best, c[i - 1][j]);
            if (j > 0)
                best = std::min(best, c[i][j - 1]);
            if (i > 0 && j > 0)
                best = std::min(best, c[i - 1][j - 1]);
            c[i][j] = best + d;
        }
    return c[n - 1][m - 1];
}

void ExpectValidPath(const std::vector<WarpStep>& path, std::size_t n, std::size_t m)
{
    // A path must start at (0, 0), end at (n - 1, m - 1), and advance b alone by one, or a by one
    // with b by zero or one.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front().a, 0u);
    EXPECT_EQ(path.front().b, 0u);
    EXPECT_EQ(path.back().a, n - 1);
    EXPECT_EQ(path.back().b, m - 1);
    for (std::size_t k = 1; k < path.size(); ++k) {
        // The differences are unsigned, so a step backwards wraps to a huge value and fails the
        // check.
        const std::size_t da = path[k].a - path[k - 1].a;
        const std::size_t db = path[k].b - path[k - 1].b;
        ASSERT_TRUE((da == 1 && db <= 1) || (da == 0 && db == 1)) << "step " << k;
    }
}

} // namespace

TEST(TimeWarp, FindsTheOptimalPath)
{
    struct Case {
        const char* name;
        std::size_t n;
        std::size_t m;
        WarpOptions options;
    };
    // Small enough to check against every cell; the banded cases force
    // three and four coarser levels.
    const Case cases[] = {
        {"full", 60, 45, {}},
        {"banded, one level", 300, 220, {12, 64}},
        {"banded, many levels", 900, 500, {10, 40}},
        {"one frame against many", 1, 37, {4, 8}},
    };
    // Each case compares the path's cost with the cost over every cell, within a relative
    // tolerance of 1e-6. This means the banded and multi-level search must still find the true
    // optimum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FeatureSequence a = RandomWalk(c.n, 5, 1);
        const FeatureSequence b = Warped(a, c.m, 2);
        const std::vector<WarpStep> path = WarpPath(a, b, c.options);
        ExpectValidPath(path, c.n, c.m);
        EXPECT_NEAR(PathCost(a, b, path), FullCost(a, b), 1e-6 * FullCost(a, b));
    }
}

TEST(TimeWarp, RecoversAKnownWarp)
{
    // b repeats every frame of a three times: the path must match frame i of
    // a with frames 3i .. 3i + 2 of b.
    const FeatureSequence a = RandomWalk(2000, 4, 5);
    FeatureSequence b;
    b.dims = a.dims;
    for (std::size_t i = 0; i < a.Frames(); ++i)
        for (int r = 0; r < 3; ++r)
            b.values.insert(b.values.end(), a.Frame(i), a.Frame(i) + a.dims);
    // Called with default options.
    const std::vector<WarpStep> path = WarpPath(a, b);
    ExpectValidPath(path, a.Frames(), b.Frames());
    for (const WarpStep& step : path)
        ASSERT_EQ(step.b / 3, step.a) << step.a << " " << step.b;
}

TEST(TimeWarp, EmptyOrMismatchedSequencesHaveNoPath)
{
    const FeatureSequence a = RandomWalk(10, 3, 1);
    // A nonempty sequence against one of zero frames gives an empty path.
    EXPECT_TRUE(WarpPath(a, FeatureSequence{3, 0.01, {}}).empty());
    // The same number of frames but different dimensions (3 against 4) also gives an empty path.
    EXPECT_TRUE(WarpPath(a, RandomWalk(10, 4, 1)).empty());
}

// `s` appended to `file` in uneven parts.
static void Store(const FeatureSequence& s, FeatureFile& file)
{
    // The piece sizes multiply by 3 modulo 1001: 1, 3, 9, 27, 81, 243, 729, then 185, 555, 664,
    // 991 and so on. This gives many uneven piece boundaries.
    for (std::size_t at = 0, part = 1; at < s.Frames(); at += part, part = part * 3 % 1001) {
        // The last piece is cut to the frames that remain.
        const std::size_t frames = std::min(part, s.Frames() - at);
        FeatureSequence piece{s.dims, s.hopSeconds, {}};
        piece.values.assign(s.Frame(at), s.Frame(at) + frames * s.dims);
        // The ASSERT returns only from this helper on failure. The calling test goes on and fails
        // later in its comparisons.
        ASSERT_TRUE(file.Append(piece));
    }
    // Normalise is called once, after every piece has been appended.
    file.Normalise();
}

// Sequences kept in files and read back through windows that move past the
// files' read-ahead: the same values as NormaliseFeatures makes in memory,
// and the same path.
TEST(TimeWarp, SequencesInFilesGiveThePathOfTheSameSequencesInMemory)
{
    struct Case {
        const char* name;
        std::size_t n;
        std::size_t m;
        WarpOptions options;
        std::string folder;
    };
    // The cases give the files an empty folder name, the test temporary directory and a path that
    // does not exist. Each case must still match the in-memory results, with neither file
    // reporting a failure.
    const Case cases[] = {
        {"full", 70, 50, {}, ""},
        {"many levels", 900, 500, {10, 40}, ::testing::TempDir()},
        {"longer than a read-ahead", 6000, 9500, {8, 64}, "/no/such/folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeatureSequence a = RandomWalk(c.n, 13, 3);
        FeatureSequence b = Warped(a, c.m, 4);
        // Both sequences get the same hop before storing, so every appended piece carries 0.01.
        a.hopSeconds = b.hopSeconds = 0.01;
        FeatureFile fileA(c.folder);
        FeatureFile fileB(c.folder);
        Store(a, fileA);
        Store(b, fileB);
        // The in-memory copies are normalised only after the raw values have gone into the files,
        // which normalise themselves in Store.
        NormaliseFeatures(a);
        NormaliseFeatures(b);
        ASSERT_EQ(fileB.Frames(), b.Frames());
        FeatureWindow window(fileB, 3);
        // Every frame of b is read through the window in order and must equal the in-memory frame
        // exactly.
        for (std::size_t i = 0; i < b.Frames(); ++i)
            ASSERT_EQ(std::vector<float>(window.Frame(i), window.Frame(i) + b.dims),
                      std::vector<float>(b.Frame(i), b.Frame(i) + b.dims))
                << "frame " << i;

        const std::vector<WarpStep> fromFiles = WarpPath(fileA, fileB, c.options);
        const std::vector<WarpStep> inMemory = WarpPath(a, b, c.options);
        // Failure is checked after both warps, so that errors during the reads also count.
        EXPECT_FALSE(fileA.Failed() || fileB.Failed());
        ASSERT_EQ(fromFiles.size(), inMemory.size());
        for (std::size_t k = 0; k < inMemory.size(); ++k)
            ASSERT_TRUE(fromFiles[k].a == inMemory[k].a && fromFiles[k].b == inMemory[k].b) << k;
    }
}
