// quillaby-import, run as a user runs it.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "CWavPara.h"
#include "SpokenAudio.h"
#include "TempFolder.h"
#include "ToolRun.h"

namespace
{

ToolRun RunTool(const std::vector<std::string>& arguments, const TempFolder& logs,
                long fileSizeLimit = 0)
{
    return ::RunTool(QUILLABY_IMPORT, arguments, logs, fileSizeLimit);
}

// A short talk of three sentences, as WAV and MP3, and its transcript.
class ImportTool : public testing::Test
{
protected:
    void SetUp() override
    {
        const spoken::Talk talk = spoken::MakeTalk(
            {"We met at the station.", "It was raining hard.", "Nobody had an umbrella."},
            {0.4, 0.7, 0.6, 0.4}, "en-us", 150, 20.0);
        ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
        m_seconds = talk.audio.samples.size() / double(talk.audio.sampleRate);
        ASSERT_TRUE(spoken::WriteWav(m_folder / "talk.wav", talk.audio));
        ASSERT_TRUE(spoken::Convert(m_folder / "talk.wav", m_folder / "talk.mp3"));
        std::ofstream(m_folder / "talk.txt")
            << "We met at the station. It was raining hard.\nNobody had an umbrella.\n";
    }

    double m_seconds = 0.0;
    TempFolder m_folder{"quillaby-import-tool"};
    TempFolder m_logs{"quillaby-import-logs"};
};

} // namespace

TEST_F(ImportTool, BadUsageExitsWith2)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--out"},
        {"--bogus", m_folder / "talk.wav"},
        {m_folder / "talk.wav", m_folder / "talk.mp3"},
        {m_folder / "talk.wav", "--translation", m_folder / "talk.txt"},
        {m_folder / "talk.wav", "--out", "a", "--out", "b"},
    };
    for (const auto& arguments : cases) {
        const ToolRun run = RunTool(arguments, m_logs);
        EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(run.errors.find("Usage: quillaby-import"), std::string::npos);
    }
    const ToolRun help = RunTool({"--help"}, m_logs);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: quillaby-import"), std::string::npos);
}

TEST_F(ImportTool, MakesTheLessonsAndSummarises)
{
    const ToolRun run = RunTool(
        {m_folder / "talk.mp3", "--transcript", m_folder / "talk.txt", "--out", m_folder / "out"},
        m_logs);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(run.out.find("3 個のレッスン（合計 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("「" + (m_folder / "out") + "」"), std::string::npos) << run.out;
    for (const char* stem : {"001", "002", "003"}) {
        CWavPara wave;
        EXPECT_EQ(wave.Open(m_folder / ("out/" + std::string(stem) + ".wav")), 0) << stem;
    }
    EXPECT_EQ(ReadText(m_folder / "out/002.ScrTrn"), "\xEF\xBB\xBFIt was raining hard.\n\n");

    // Without a transcript: the default folder, and a line about the scripts.
    const ToolRun plain = RunTool({m_folder / "talk.wav"}, m_logs);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    EXPECT_NE(plain.out.find("スクリプトがないので"), std::string::npos) << plain.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(m_folder / "talk/001.ScrTrn"));
}

// A transcript that splits a sentence spoken in one breath: the end of its
// first part lies in no pause, and the summary says so.
TEST_F(ImportTool, SummaryNamesASentenceItCouldNotPlace)
{
    const spoken::Talk talk = spoken::MakeTalk(
        {"The cat sat on the mat and the dog ran round and round the garden all day long"},
        {0.5, 0.5}, "en-us", 150, 20.0);
    ASSERT_TRUE(spoken::WriteWav(m_folder / "breath.wav", talk.audio));
    std::ofstream(m_folder / "breath.txt")
        << "The cat sat on the mat. And the dog ran round and round the garden all day long.";
    const ToolRun run =
        RunTool({m_folder / "breath.wav", "--transcript", m_folder / "breath.txt"}, m_logs);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.out.find("文 1 の終わりを音声の切れ目に合わせられませんでした: The cat sat on "
                           "the mat."),
              std::string::npos)
        << run.out;
}

TEST_F(ImportTool, BadInputExitsWith1AndLeavesNothingBehind)
{
    ASSERT_TRUE(spoken::WriteCutCopy(m_folder / "talk.mp3", m_folder / "cut.mp3"));
    std::ofstream(m_folder / "notes.mp3") << "my notes";
    std::ofstream(m_folder / "empty.wav");
    std::filesystem::create_directory(m_folder / "folder.wav");
    std::filesystem::create_directory(m_folder / "taken");
    const std::vector<std::string> before = m_folder.Names();

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        long fileSizeLimit;
        const char* says;
    };
    const Case cases[] = {
        {"not audio", {m_folder / "notes.mp3"}, 0, "音声ファイルとして読めません"},
        {"empty", {m_folder / "empty.wav"}, 0, "空のファイル"},
        {"truncated MP3", {m_folder / "cut.mp3"}, 0, "途中で切れています"},
        {"unreadable", {m_folder / "folder.wav"}, 0, "フォルダです"},
        {"missing transcript",
         {m_folder / "talk.wav", "--transcript", m_folder / "none.txt"},
         0,
         "none.txt"},
        {"output exists",
         {m_folder / "talk.wav", "--out", m_folder / "taken"},
         0,
         "すでにあります"},
        {"disk full", {m_folder / "talk.wav"}, 64 * 1024, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(c.arguments, m_logs, c.fileSizeLimit);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(m_folder.Names(), before);
    }
}

// A disk that fills up while the lessons are written: the resampled samples
// (4 bytes each) fit, the lessons after them (2 bytes each) do not.
TEST_F(ImportTool, ADiskThatFillsUpLeavesNothingBehind)
{
    TempFolder mountPoint{"quillaby-import-tmpfs"};
    const long samplesBytes = static_cast<long>(m_seconds * 44100 * 4);
    const std::string size = "size=" + std::to_string((samplesBytes + 44100) / 1024) + "k";
    if (::mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, size.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    const ToolRun run = RunTool({m_folder / "talk.wav", "--out", mountPoint / "lessons"}, m_logs);
    const std::vector<std::string> left = mountPoint.Names();
    ::umount(mountPoint.Path().c_str());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
    EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
}
