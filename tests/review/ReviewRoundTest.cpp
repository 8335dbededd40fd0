// Today's review: the dropped lessons kept in the settings, the retention
// setting, the due lessons read from a practice record across folders, and
// the walk through them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "HistoryStore.h"
#include "ReviewAttempt.h"
#include "ReviewRound.h"

namespace fs = std::filesystem;

namespace
{

TEST(DroppedLessons, ReadBackAsWrittenAndSkipLinesThatAreNoPair)
{
    const std::set<ReviewKey> dropped = {{"/home/a/lessons 1", "lesson 01"},
                                         {"/home/a/日本語", "課題"}};
    EXPECT_EQ(ParseDroppedLessons(DroppedLessonsText(dropped)), dropped);

    // A name that could not be read back is not written at all.
    EXPECT_EQ(DroppedLessonsText({{"/f", "a\tb"}, {"/f\ng", "a"}}), "");
    const std::set<ReviewKey> read =
        ParseDroppedLessons("/f\ta\r\nno tab\n\tlesson\n/f\t\n/f\ta\tb\n\n/g\tb");
    EXPECT_EQ(read, (std::set<ReviewKey>{{"/f", "a"}, {"/g", "b"}}));
}

TEST(ParseRetention, TakesOnlyAChanceStrictlyBetweenZeroAndOne)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0.9", 0.9},          {"0.85 ", 0.85},     {"0.999", 0.999},
        {"1", std::nullopt},   {"0", std::nullopt}, {"-0.9", std::nullopt},
        {"90%", std::nullopt}, {"", std::nullopt},  {"nan", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseRetention(c.text), c.value);
    }
}

// A practice record of two folders on disk: folder A keeps both its lessons,
// folder B has lost one lesson's files.
class TodaysReviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quillaby-review-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_folderA = (m_root / "A").string();
        m_folderB = (m_root / "B").string();
        fs::create_directories(m_folderA);
        fs::create_directories(m_folderB);
        for (const auto& [folder, lesson] :
             {std::pair{m_folderA, "a1"}, std::pair{m_folderA, "a2"}, std::pair{m_folderB, "b1"}})
            WriteLesson(folder, lesson);
        m_store = std::make_unique<HistoryStore>((m_root / "history.sqlite").string());
    }
    void TearDown() override
    {
        m_store.reset();
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    static void WriteLesson(const std::string& folder, const std::string& lesson)
    {
        std::ofstream(fs::path(folder) / (lesson + ".ScrTrn")) << "Hello.\nこんにちは。\n";
        std::ofstream(fs::path(folder) / (lesson + ".wav")) << "RIFF";
    }
    void Record(const std::string& folder, const std::string& lesson, const std::string& at,
                double score, const std::string& kind = "dictation")
    {
        ASSERT_TRUE(m_store->Record(At(folder, lesson, at, score, kind))) << m_store->TakeProblem();
    }
    TodaysReview Read(const std::string& day, const std::set<ReviewKey>& dropped = {})
    {
        return ReadTodaysReview(*m_store, Fsrs(), dropped, LocalDay(*ParseIsoTime(day)));
    }

    fs::path m_root;
    std::string m_folderA;
    std::string m_folderB;
    std::unique_ptr<HistoryStore> m_store;
};

TEST_F(TodaysReviewTest, DueLessonsOfEveryFolderMostOverdueFirstWithTheVanishedOneMarked)
{
    // An "again" comes back the next day, a "good" some days later, an
    // "easy" weeks later.
    Record(m_folderA, "a1", "2026-03-01T03:00:00.000Z", 100);
    Record(m_folderA, "a2", "2026-03-02T03:00:00.000Z", 40);
    Record(m_folderB, "b1", "2026-03-01T03:00:00.000Z", 30, "shadowing");
    Record(m_folderB, "b2", "2026-03-01T04:00:00.000Z", 90);
    Record(m_folderB, "b3", "2026-03-01T04:00:00.000Z", 90, "listening"); // not a review

    const TodaysReview early = Read("2026-03-02T12:00:00Z");
    ASSERT_TRUE(early.read);
    ASSERT_EQ(early.due.size(), 1u);
    EXPECT_EQ(early.due[0].lesson, "b1");

    // a1 ("easy") is not due yet; a2 and b2 are due on the same day.
    const TodaysReview later = Read("2026-03-05T12:00:00Z");
    ASSERT_TRUE(later.read) << ::testing::PrintToString(later.problems);
    ASSERT_EQ(later.due.size(), 3u);
    EXPECT_EQ(later.due[0].lesson, "b1");
    EXPECT_EQ(later.due[1].lesson, "a2");
    EXPECT_EQ(later.due[2].lesson, "b2");
    EXPECT_EQ(later.due[2].folder, m_folderB);
    EXPECT_TRUE(later.due[2].missing);
    EXPECT_FALSE(later.due[0].missing);
    EXPECT_LT(later.due[0].dueDay, later.due[1].dueDay);
}

TEST_F(TodaysReviewTest, ADroppedLessonIsHiddenOnlyWhileItsFilesAreGone)
{
    Record(m_folderA, "a1", "2026-03-01T03:00:00.000Z", 40);
    Record(m_folderB, "b2", "2026-03-01T03:00:00.000Z", 40);
    const std::set<ReviewKey> dropped = {
        {m_folderB, "b2"}, {m_folderA, "a1"}, {m_folderA, "never practised"}};

    const TodaysReview hidden = Read("2026-03-05", dropped);
    ASSERT_EQ(hidden.due.size(), 1u);
    EXPECT_EQ(hidden.due[0].lesson, "a1"); // its files are there: not hidden
    EXPECT_EQ(hidden.dropped, (std::set<ReviewKey>{{m_folderB, "b2"}}));
    // Its attempts are still read: the lesson is back once its files are.
    WriteLesson(m_folderB, "b2");
    const TodaysReview back = Read("2026-03-05", hidden.dropped);
    ASSERT_EQ(back.due.size(), 2u);
    EXPECT_FALSE(back.due[1].missing);
    EXPECT_TRUE(back.dropped.empty());
}

TEST(ReviewRound, WalksEachLessonOnceThenStops)
{
    LessonReview first;
    first.lesson = "first";
    LessonReview second;
    second.lesson = "second";
    ReviewRound round({first, second});
    EXPECT_EQ(round.Current(), nullptr);
    ASSERT_NE(round.Step(), nullptr);
    EXPECT_EQ(round.Current()->lesson, "first");
    EXPECT_EQ(round.Step()->lesson, "second");
    EXPECT_EQ(round.Position(), 2);
    EXPECT_EQ(round.Step(), nullptr);
    EXPECT_TRUE(round.Finished());
    EXPECT_EQ(round.Step(), nullptr);
    EXPECT_EQ(round.Position(), 3);
    EXPECT_TRUE(ReviewRound().Step() == nullptr);
}

} // namespace
