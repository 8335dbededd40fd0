// quillaby-review, run as a script runs it, on a practice record of two
// lesson folders, one of whose lessons has vanished.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "HistoryStore.h"
#include "TempFolder.h"
#include "ToolRun.h"

namespace
{

// A lesson is a .ScrTrn file and a .wav file of the same name. Here the .wav holds only the four
// bytes "RIFF" and is not a playable recording.
void MakeLesson(const std::string& folder, const std::string& name)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/" + name + ".ScrTrn") << "Hello.\nこんにちは。\n";
    std::ofstream(folder + "/" + name + ".wav") << "RIFF";
}

class ReviewTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both folder strings must be set before the rows below are built, because each Row holds
        // a reference to one of them.
        m_a = m_temp / "A";
        m_b = m_temp / "B";
        for (const char* name : {"a1", "a2", "a3"})
            MakeLesson(m_a, name);
        // b2 is still recorded in the history below, so the review reports it with "missing":
        // true.
        for (const char* name : {"b1", "b3"})
            MakeLesson(m_b, name); // b2 has vanished
        // The store is created at the same path that every RunReview passes with --record.
        HistoryStore store(Record());
        struct Row {
            const std::string& folder;
            const char* lesson;
            const char* at;
            const char* kind;
            double score;
        };
        const Row rows[] = {
            {m_a, "a1", "2026-03-01T09:00:00.000Z", "dictation", 90},
            {m_a, "a2", "2026-03-01T10:00:00.000Z", "dictation", 100},
            {m_b, "b2", "2026-03-01T11:00:00.000Z", "dictation", 50},
            {m_b, "b1", "2026-03-02T08:00:00.000Z", "dictation", 30},
            {m_b, "b1", "2026-03-02T20:00:00.000Z", "shadowing", 90},  // same day
            {m_a, "a3", "2026-03-02T09:00:00.000Z", "listening", 10},  // not a review
            {m_b, "b3", "2026-03-05T09:00:00.000Z", "dictation", 100}, // due on 03-13
        };
        for (const Row& row : rows) {
            Attempt attempt;
            attempt.lessonFolder = row.folder;
            attempt.lessonName = row.lesson;
            attempt.checkedAt = row.at;
            attempt.kind = row.kind;
            attempt.score = row.score;
            // On failure, TakeProblem adds the store's own reason to the assertion message.
            ASSERT_TRUE(store.Record(attempt)) << store.TakeProblem();
        }
    }

    std::string Record() const { return m_temp / "history.sqlite"; }

    // quillaby-review with `arguments`, its days the days of UTC.
    ToolRun RunReview(const std::vector<std::string>& arguments) const
    {
        // TZ=UTC0 makes "today" and due days UTC days on any machine, so the date-only --at values
        // in the tests mean UTC midnights.
        return RunTool(QUILLABY_REVIEW, arguments, m_logs, 0, {{"TZ", "UTC0"}});
    }

    // Builds one expected JSON entry, indented two spaces. `memory` is an already formatted
    // fragment, so the numbers are compared exactly as printed.
    std::string Entry(const std::string& folder, const char* lesson, const char* due,
                      const char* memory, int rating, bool missing) const
    {
        return "  {\"folder\": \"" + folder + "\", \"lesson\": \"" + lesson + "\", \"due\": \"" +
               due + "\", " + memory + ", \"last_rating\": " + std::to_string(rating) +
               ", \"missing\": " + (missing ? "true" : "false") + "}";
    }

    TempFolder m_temp;
    TempFolder m_logs;
    std::string m_a, m_b;
};

TEST_F(ReviewTool, ListsDueLessonsOfAllFoldersEarliestFirst)
{
    // Due entries come earliest first, across both folders. a3, which has only a listening
    // attempt, and b3, which is due after --at, are absent. b1 has two attempts on the same day
    // and appears once.
    const ToolRun run = RunReview({"--record", Record(), "--at", "2026-03-10T12:00:00Z", "--json"});
    EXPECT_EQ(run.status, 0);
    const std::string expected =
        "[\n" +
        Entry(m_b, "b2", "2026-03-02", "\"stability\": 0.212, \"difficulty\": 6.4133", 1, true) +
        ",\n" +
        Entry(m_a, "a1", "2026-03-03", "\"stability\": 2.3065, \"difficulty\": 2.11810397", 3,
              false) +
        ",\n" +
        Entry(m_b, "b1", "2026-03-03", "\"stability\": 0.2466891878, \"difficulty\": 6.402115069",
              3, false) +
        ",\n" +
        Entry(m_a, "a2", "2026-03-09", "\"stability\": 8.2956, \"difficulty\": 1", 4, false) +
        "\n]\n";
    EXPECT_EQ(run.out, expected);
}

TEST_F(ReviewTool, TheTimeDecidesWhatIsDue)
{
    struct Case {
        const char* at;
        std::string out;
    };
    // Plain text output puts one line per due lesson, with the due day and the folder/lesson path,
    // and adds "(missing)" for a lesson whose files are gone. A bare date is accepted for --at.
    const Case cases[] = {
        {"2026-03-01", ""},
        {"2026-03-02", "2026-03-02  " + m_b + "/b2  (missing)\n"},
        {"2026-03-03T23:59:59Z", "2026-03-02  " + m_b + "/b2  (missing)\n2026-03-03  " + m_a +
                                     "/a1\n2026-03-03  " + m_b + "/b1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        const ToolRun run = RunReview({"--record", Record(), "--at", c.at});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.out);
    }
}

TEST_F(ReviewTool, BadUsageAndAMissingRecord)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
    };
    // Bad --at values, a bad --retention, an unknown option and a missing value each exit with 2
    // and print nothing on stdout. A record that does not exist gives an empty list and status 0.
    const Case cases[] = {
        {{"--at", "tomorrow"}, 2, ""},
        {{"--retention", "1.5"}, 2, ""},
        {{"--json", "--bogus"}, 2, ""},
        {{"--at"}, 2, ""},
        {{"--record", m_temp / "none.sqlite", "--json"}, 0, "[]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ToolRun run = RunReview(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.out);
    }
    // Reading a record that does not exist must not create it.
    EXPECT_FALSE(std::filesystem::exists(m_temp / "none.sqlite"));
}

} // namespace
