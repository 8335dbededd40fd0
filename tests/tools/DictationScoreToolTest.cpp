// quillaby-score dictation, run as a user runs it.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "ToolRun.h"

namespace
{

// The stream is a temporary, closed at the end of the statement, so the file is complete before
// any tool reads it.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Each test gets a fresh TempFolder holding both its input files and the tool's stdout and stderr
// logs.
class DictationScoreTool : public testing::Test
{
protected:
    // Runs `quillaby-score dictation` with `arguments`.
    ToolRun Run(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> args = {"dictation"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        // RunTool adds the program as argv[0] and passes every argument unchanged, without a
        // shell.
        return ::RunTool(QUILLABY_SCORE, args, m_folder);
    }

    TempFolder m_folder;
};

TEST_F(DictationScoreTool, GradesOneAnswerAsAJsonLine)
{
    const ToolRun run = Run({"--script", "We do not have time.", "--typed", "We don't have tim"});
    EXPECT_EQ(run.status, 0) << run.errors;
    // The whole standard output is compared, including the single trailing newline after the JSON
    // line.
    EXPECT_EQ(run.out, "{\"score\":90,\"words\":["
                       "{\"script\":\"We\",\"typed\":\"We\",\"mark\":\"correct\"},"
                       "{\"script\":\"do not\",\"typed\":\"don't\",\"mark\":\"equivalent\"},"
                       "{\"script\":\"have\",\"typed\":\"have\",\"mark\":\"correct\"},"
                       "{\"script\":\"time\",\"typed\":\"tim\",\"mark\":\"near\"}]}\n");
    EXPECT_EQ(run.errors, "");
}

TEST_F(DictationScoreTool, GradesABatchInInputOrder)
{
    const std::string batch = m_folder / "class.tsv";
    // The input holds a UTF-8 byte order mark, a CRLF ending, a blank line, an empty answer,
    // quoted words and no final newline; the four expected lines show that the blank line gives no
    // result and that neither the mark, the carriage return, the quotes nor the periods reach a
    // word.
    WriteText(batch, "\xEF\xBB\xBFThank you.\tThank you very much\r\n"
                     "\n"
                     "I can't swim.\tI can swim\n"
                     "Good morning.\t\n"
                     "The \"cat\" sat.\tthe cat sat");
    const ToolRun run = Run({"--batch", batch});
    EXPECT_EQ(run.status, 0) << run.errors;
    // Results follow input order, one JSON line per graded pair.
    EXPECT_EQ(run.out,
              "{\"score\":50,\"words\":[{\"script\":\"Thank\",\"typed\":\"Thank\",\"mark\":"
              "\"correct\"},{\"script\":\"you\",\"typed\":\"you\",\"mark\":\"correct\"},"
              "{\"script\":\"\",\"typed\":\"very\",\"mark\":\"extra\"},"
              "{\"script\":\"\",\"typed\":\"much\",\"mark\":\"extra\"}]}\n"
              "{\"score\":67,\"words\":[{\"script\":\"I\",\"typed\":\"I\",\"mark\":\"correct\"},"
              "{\"script\":\"can't\",\"typed\":\"can\",\"mark\":\"replaced\"},"
              "{\"script\":\"swim\",\"typed\":\"swim\",\"mark\":\"correct\"}]}\n"
              "{\"score\":0,\"words\":[{\"script\":\"Good\",\"typed\":\"\",\"mark\":\"missing\"},"
              "{\"script\":\"morning\",\"typed\":\"\",\"mark\":\"missing\"}]}\n"
              "{\"score\":100,\"words\":[{\"script\":\"The\",\"typed\":\"the\",\"mark\":"
              "\"correct\"},{\"script\":\"cat\",\"typed\":\"cat\",\"mark\":\"correct\"},"
              "{\"script\":\"sat\",\"typed\":\"sat\",\"mark\":\"correct\"}]}\n");
}

TEST_F(DictationScoreTool, ALineWithoutATabIsToldAndTheRestGraded)
{
    const std::string batch = m_folder / "class.tsv";
    // The second line has no tab: it is reported with the file name and its line, the lines around
    // it are still graded, and the status becomes 1.
    WriteText(batch, "Hello.\thello\nno tab here\nBye.\tbye\n");
    const ToolRun run = Run({"--batch", batch});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "{\"score\":100,\"words\":[{\"script\":\"Hello\",\"typed\":\"hello\","
                       "\"mark\":\"correct\"}]}\n"
                       "{\"score\":100,\"words\":[{\"script\":\"Bye\",\"typed\":\"bye\","
                       "\"mark\":\"correct\"}]}\n");
    EXPECT_NE(run.errors.find(batch + " line 2: no tab"), std::string::npos) << run.errors;
}

TEST_F(DictationScoreTool, AnUnreadableFileIsStatusOne)
{
    // A path that does not exist and a path naming a folder both give status 1 and nothing on
    // standard output.
    const std::string missing = m_folder / "absent.tsv";
    const ToolRun run = Run({"--batch", missing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.errors.find("cannot read " + missing), std::string::npos) << run.errors;

    const ToolRun folder = Run({"--batch", m_folder.Path().string()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out, "");
}

TEST_F(DictationScoreTool, BadUsageIsStatusTwoWithTheUsage)
{
    // Covers no arguments, only one of --script and --typed, a flag with no value, a repeated
    // flag, --batch mixed with --script, an unknown flag and bare words; each must give status 2,
    // empty output and the usage text.
    const std::vector<std::vector<std::string>> usages = {
        {},
        {"--script", "a"},
        {"--typed", "a"},
        {"--script", "a", "--typed"},
        {"--script", "a", "--typed", "b", "--typed", "c"},
        {"--batch", "f", "--script", "a"},
        {"--score", "a"},
        {"a", "b"},
    };
    for (const auto& args : usages) {
        const ToolRun run = Run(args);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.errors.find("Usage: quillaby-score dictation"), std::string::npos);
    }
}

} // namespace
