// FSRS-6 against values worked out by hand from the published formulas and
// default parameters (computed separately, in double precision).

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "Fsrs.h"

namespace
{

// A review: days since the previous one (ignored for the first) and its rating.
using Review = std::pair<int, Rating>;

MemoryState Replay(const Fsrs& fsrs, const std::vector<Review>& reviews)
{
    MemoryState state = fsrs.First(reviews.front().second);
    for (size_t i = 1; i < reviews.size(); ++i)
        state = fsrs.Next(state, reviews[i].first, reviews[i].second);
    return state;
}

TEST(Fsrs, MemoryAfterReviewsMatchesHandComputedValues)
{
    using R = Rating;
    struct Case {
        const char* what;
        std::vector<Review> reviews;
        double stability;
        double difficulty;
        int intervalDays;  // at the default retention 0.9
        double interval80; // unrounded, at retention 0.8
    };
    const Case cases[] = {
        {"first review good", {{0, R::Good}}, 2.3065, 2.1181039705, 2, 7.648261},
        {"first review again", {{0, R::Again}}, 0.212, 6.4133, 1, 0.702983},
        {"first review easy: difficulty clamped to 1", {{0, R::Easy}}, 8.2956, 1.0, 8, 27.507876},
        {"same day: again then good",
         {{0, R::Again}, {0, R::Good}},
         0.2466891878,
         6.4021150693,
         1,
         0.818011},
        {"same day: a second good cannot lower stability",
         {{0, R::Good}, {0, R::Good}},
         2.3065,
         2.1112142358,
         2,
         7.648261},
        {"same day: hard cannot lower stability either",
         {{0, R::Good}, {0, R::Hard}},
         2.3065,
         4.7528584885,
         2,
         7.648261},
        {"hard after three days",
         {{0, R::Good}, {3, R::Hard}},
         9.2348707818,
         4.7528584885,
         9,
         30.622460},
        {"a lapse after eight days",
         {{0, R::Good}, {2, R::Good}, {8, R::Again}},
         1.4875035540,
         7.3922381323,
         1,
         4.932502},
        {"a long interval",
         {{0, R::Good}, {2, R::Good}, {10, R::Good}, {30, R::Easy}, {120, R::Good}},
         505.1281328209,
         1.0,
         505,
         1674.984575},
    };
    const Fsrs fsrs;
    FsrsParameters lower;
    lower.desiredRetention = 0.8;
    const Fsrs fsrs80(lower);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MemoryState state = Replay(fsrs, c.reviews);
        EXPECT_NEAR(state.stability, c.stability, 1e-8 * c.stability);
        EXPECT_NEAR(state.difficulty, c.difficulty, 1e-8);
        EXPECT_EQ(fsrs.IntervalDays(state.stability), c.intervalDays);
        EXPECT_NEAR(fsrs80.Interval(state.stability), c.interval80, 1e-5 * c.interval80);
        // Replaying is the same for the same settings however often it is done.
        EXPECT_EQ(Replay(fsrs80, c.reviews).stability, state.stability);
    }
}

// With the defaults the lapse formula stays below its bound; a large w11
// shows the bound: a lapse never leaves more than S / e^(w17 w18).
TEST(Fsrs, LapseStabilityIsBoundedByTheStabilityBeforeIt)
{
    FsrsParameters steep;
    steep.w[11] = 100;
    const Fsrs fsrs(steep);
    const MemoryState state = fsrs.Next(fsrs.First(Rating::Good), 2, Rating::Again);
    EXPECT_NEAR(state.stability, 2.1951606305, 1e-9);
}

TEST(Fsrs, RetrievabilityIsNinetyPercentAfterStabilityDays)
{
    const Fsrs fsrs;
    EXPECT_NEAR(fsrs.Retrievability(0, 5), 1.0, 1e-12);
    EXPECT_NEAR(fsrs.Retrievability(5, 5), 0.9, 1e-12);
    EXPECT_NEAR(fsrs.Retrievability(10, 5), 0.845884645149, 1e-10);
}

TEST(Fsrs, IntervalIsWholeDaysBetweenOneDayAndTheLimit)
{
    const Fsrs fsrs;
    struct Case {
        double stability;
        int days;
    };
    for (const Case& c : {Case{0.001, 1}, Case{0.2, 1}, Case{1.49, 1}, Case{1.5, 2},
                          Case{2.3065, 2}, Case{1e9, Fsrs::kMaxIntervalDays}}) {
        SCOPED_TRACE(c.stability);
        EXPECT_EQ(fsrs.IntervalDays(c.stability), c.days);
    }
}

} // namespace
