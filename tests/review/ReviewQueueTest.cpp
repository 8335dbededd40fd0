// The rating of an attempt, times and local days, and the replay of attempts
// into lessons' memory.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "ReviewAttempt.h"
#include "ReviewQueue.h"

namespace
{

// Sets the process's time zone for one test, and puts the old one back.
class TimeZone
{
public:
    explicit TimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        if (old != nullptr)
            m_old = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TimeZone()
    {
        if (m_old)
            ::setenv("TZ", m_old->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

bool AllPresent(const std::string&, const std::string&)
{
    return true;
}

TEST(ReviewRating, ScoresMapToRatingsAtTheirBoundaries)
{
    struct Case {
        double score;
        std::optional<Rating> rating;
    };
    const Case cases[] = {
        {0, Rating::Again},    {59.99, Rating::Again},       {60, Rating::Hard},
        {84.99, Rating::Hard}, {85, Rating::Good},           {99.99, Rating::Good},
        {100, Rating::Easy},   {std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(RatingOfScore(c.score), c.rating);
    }
    EXPECT_EQ(ReviewRating(At("/f", "a", "", 90, "shadowing")), Rating::Good);
    EXPECT_EQ(ReviewRating(At("/f", "a", "", 90, "listening")), std::nullopt);
}

TEST(ParseIsoTime, ReadsZonesAndLocalTimesAndRefusesTheRest)
{
    TimeZone tokyo("JST-9");
    struct Case {
        const char* text;
        std::optional<long long> ms;
    };
    const long long noon = 1781784000000LL; // 2026-06-18T12:00:00Z
    const Case cases[] = {
        {"2026-06-18T12:00:00Z", noon},
        {"2026-06-18T12:00:00.250Z", noon + 250},
        {"2026-06-18T21:00:00+09:00", noon},
        {"2026-06-18T07:00:00-0500", noon},
        {"2026-06-18T21:00", noon},            // local (UTC+9)
        {"2026-06-18", noon - 21 * 3600000LL}, // local midnight
        {"2026-06-18T12:00:00", noon + 9 * -3600000LL},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-02-29", std::nullopt},
        {"2028-02-29T00:00:00Z", 1835395200000LL},
        {"2026-04-31T10:00:00Z", std::nullopt},
        {"2026-06-18T25:00", std::nullopt},
        {"2026-06-18T12:00:00Zjunk", std::nullopt},
        {"2026-06-18T12:00:00.Z", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIsoTime(c.text), c.ms);
    }
    EXPECT_EQ(DayText(LocalDay(noon)), "2026-06-18");
    EXPECT_EQ(DayText(LocalDay(noon + 12 * 3600000LL)),
              "2026-06-19"); // 09:00 the next day in Tokyo
}

// Two attempts an hour apart either side of midnight in Tokyo are two days
// there but one day in UTC: the learner's own days decide what is same-day.
TEST(ReplayReviews, SameDayIsTheLearnersLocalDay)
{
    const std::vector<Attempt> attempts = {
        At("/f", "a", "2026-03-01T14:30:00.000Z", 90), // 23:30 in Tokyo
        At("/f", "a", "2026-03-01T15:30:00.000Z", 90), // 00:30 the next day
    };
    const Fsrs fsrs;
    const MemoryState first = fsrs.First(Rating::Good);
    struct Case {
        const char* zone;
        int elapsed;
        const char* lastDay;
    };
    for (const Case& c : {Case{"JST-9", 1, "2026-03-02"}, Case{"UTC0", 0, "2026-03-01"}}) {
        SCOPED_TRACE(c.zone);
        TimeZone zone(c.zone);
        const ReviewReplay replay = ReplayReviews(attempts, fsrs, AllPresent);
        ASSERT_EQ(replay.lessons.size(), 1u);
        const LessonReview& lesson = replay.lessons[0];
        const MemoryState expected = fsrs.Next(first, c.elapsed, Rating::Good);
        EXPECT_DOUBLE_EQ(lesson.memory.stability, expected.stability);
        EXPECT_DOUBLE_EQ(lesson.memory.difficulty, expected.difficulty);
        EXPECT_EQ(DayText(lesson.lastDay), c.lastDay);
        EXPECT_EQ(lesson.dueDay, lesson.lastDay + fsrs.IntervalDays(expected.stability));
    }
}

// The record's order is not trusted: reviews are replayed by time, lesson by
// lesson; attempts that are not reviews or whose time cannot be read do not count.
TEST(ReplayReviews, ReplaysEachLessonInTimeOrder)
{
    TimeZone zone("UTC0");
    const std::vector<Attempt> attempts = {
        At("/f", "a", "2026-03-05T09:00:00.000Z", 40),
        At("/g", "a", "2026-03-01T09:00:00.000Z", 100),
        At("/f", "a", "2026-03-01T09:00:00.000Z", 90),
        At("/f", "a", "2026-03-03T09:00:00.000Z", 70, "listening"),
        At("/f", "a", "in March", 100),
    };
    const Fsrs fsrs;
    const ReviewReplay replay = ReplayReviews(attempts, fsrs, AllPresent);
    ASSERT_EQ(replay.lessons.size(), 2u);
    const LessonReview& f =
        replay.lessons[0].folder == "/f" ? replay.lessons[0] : replay.lessons[1];
    const MemoryState expected = fsrs.Next(fsrs.First(Rating::Good), 4, Rating::Again);
    EXPECT_DOUBLE_EQ(f.memory.stability, expected.stability);
    EXPECT_EQ(f.reviews, 2);
    EXPECT_EQ(f.lastRating, Rating::Again);
    ASSERT_EQ(replay.problems.size(), 1u);
    EXPECT_NE(replay.problems[0].find("in March"), std::string::npos);
}

} // namespace
