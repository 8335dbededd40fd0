// quillaby-import, run as a user runs it.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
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

// Runs the QUILLABY_IMPORT program with these arguments and the logs folder; fileSizeLimit is
// passed through unchanged. The tests give 0 where no write should fail and 64 KiB where a write
// must fail with "File too large".
ToolRun RunTool(const std::vector<std::string>& arguments, const TempFolder& logs,
                long fileSizeLimit = 0)
{
    // The :: prefix is required: inside this function an unqualified RunTool would find this
    // anonymous-namespace overload first, hide the global one, and fail to compile or recurse.
    return ::RunTool(QUILLABY_IMPORT, arguments, logs, fileSizeLimit);
}

// A short talk of three sentences, as WAV and MP3, and its transcript.
class ImportTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // Four pause lengths for three sentences, one more than there are sentences. The result is
        // kept in m_talk because the subtitle test needs its sentence spans.
        m_talk = spoken::MakeTalk(
            {"We met at the station.", "It was raining hard.", "Nobody had an umbrella."},
            {0.4, 0.7, 0.6, 0.4}, "en-us", 150, 20.0);
        const spoken::Talk& talk = m_talk;
        // An ASSERT in SetUp ends the test before its body runs, so no test runs against empty
        // audio.
        ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
        // Length of the talk in seconds, for example 88,200 samples at 22,050 Hz give 4.0 s. It
        // sizes the tmpfs in the disk test and the video in the subtitle test.
        m_seconds = talk.audio.samples.size() / double(talk.audio.sampleRate);
        ASSERT_TRUE(spoken::WriteWav(m_folder / "talk.wav", talk.audio));
        // The MP3 is converted from the WAV just written, so both inputs hold the same speech.
        ASSERT_TRUE(spoken::Convert(m_folder / "talk.wav", m_folder / "talk.mp3"));
        // The single newline keeps all three sentences in one paragraph. The refusal test relies
        // on this when it expects the script's first paragraph to hold three sentences.
        std::ofstream(m_folder / "talk.txt")
            << "We met at the station. It was raining hard.\nNobody had an umbrella.\n";
    }

    double m_seconds = 0.0;
    spoken::Talk m_talk;
    // Holds every input, and also the default output folders: talk.wav is imported into talk/
    // beside it.
    TempFolder m_folder{"quillaby-import-tool"};
    // Logs go to a separate folder, so they never change m_folder.Names(), which the refusal tests
    // compare before and after a run.
    TempFolder m_logs{"quillaby-import-logs"};
};

} // namespace

TEST_F(ImportTool, BadUsageExitsWith2)
{
    // Every case must exit with 2 and print the usage text on stderr. talk.mp4 does not exist in
    // this test, so the video cases also show that usage is checked before any input is read.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--out"},
        {"--bogus", m_folder / "talk.wav"},
        {m_folder / "talk.wav", m_folder / "talk.mp3"},
        {m_folder / "talk.wav", "--translation", m_folder / "talk.txt"},
        {m_folder / "talk.wav", "--out", "a", "--out", "b"},
        {m_folder / "talk.wav", "--transcript", m_folder / "talk.txt", "--translation-lines"},
        {m_folder / "talk.mp4", "--subtitles", "a.srt", "--subtitle-stream", "2"},
        {m_folder / "talk.mp4", "--translation-stream", "3", "--translation-language", "ja"},
        {m_folder / "talk.mp4", "--subtitle-stream", "two"},
        {m_folder / "talk.mp4", "--transcript", m_folder / "talk.txt", "--subtitles", "a.srt"},
        {"--list", m_folder / "talk.mp4", "--out", "a"},
    };
    for (const auto& arguments : cases) {
        const ToolRun run = RunTool(arguments, m_logs);
        // PrintToString names the failing argument list in the message.
        EXPECT_EQ(run.status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(run.errors.find("Usage: quillaby-import"), std::string::npos);
    }
    // --help is the one usage that succeeds, and its text goes to stdout rather than stderr.
    const ToolRun help = RunTool({"--help"}, m_logs);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: quillaby-import"), std::string::npos);
}

TEST_F(ImportTool, MakesTheLessonsAndSummarises)
{
    // The MP3 input with a transcript, written to an explicit --out folder. The test expects one
    // lesson per sentence.
    const ToolRun run = RunTool(
        {m_folder / "talk.mp3", "--transcript", m_folder / "talk.txt", "--out", m_folder / "out"},
        m_logs);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // The summary on stdout gives the count of lessons and, on the next check, the output folder
    // in 「」 quotes.
    EXPECT_NE(run.out.find("3 個のレッスン（合計 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("「" + (m_folder / "out") + "」"), std::string::npos) << run.out;
    for (const char* stem : {"001", "002", "003"}) {
        CWavPara wave;
        // Open returning 0 for each of the three numbered WAV files shows that every lesson's
        // audio is a readable WAV.
        EXPECT_EQ(wave.Open(m_folder / ("out/" + std::string(stem) + ".wav")), 0) << stem;
    }
    // A .ScrTrn is a UTF-8 byte order mark, then the script line, then the translation line. With
    // no translation given, the second line is empty.
    EXPECT_EQ(ReadText(m_folder / "out/002.ScrTrn"), "\xEF\xBB\xBFIt was raining hard.\n\n");

    // Without a transcript: the default folder, and a line about the scripts.
    const ToolRun plain = RunTool({m_folder / "talk.wav"}, m_logs);
    ASSERT_EQ(plain.status, 0) << plain.errors;
    // Without a transcript the summary adds a line about the missing scripts, but the import still
    // succeeds.
    EXPECT_NE(plain.out.find("スクリプトがないので"), std::string::npos) << plain.out;
    // With no --out, the lessons go into a folder named after the input's stem, next to the input.
    EXPECT_TRUE(std::filesystem::is_regular_file(m_folder / "talk/001.ScrTrn"));
}

// A transcript that splits a sentence spoken in one breath: the cut falls in
// the short gap between the two, each with its words.
TEST_F(ImportTool, PlacesASentenceRunOnIntoTheNext)
{
    // A single sentence with pauses only before and after it, so the audio has no long silence
    // where the transcript's two sentences meet.
    const spoken::Talk talk = spoken::MakeTalk(
        {"The cat sat on the mat and the dog ran round and round the garden all day long"},
        {0.5, 0.5}, "en-us", 150, 20.0);
    ASSERT_TRUE(spoken::WriteWav(m_folder / "breath.wav", talk.audio));
    std::ofstream(m_folder / "breath.txt")
        << "The cat sat on the mat. And the dog ran round and round the garden all day long.";
    const ToolRun run =
        RunTool({m_folder / "breath.wav", "--transcript", m_folder / "breath.txt"}, m_logs);
    ASSERT_EQ(run.status, 0) << run.errors;
    // Each lesson holds exactly one of the transcript's two sentences, so the cut was placed
    // between "mat." and "And".
    EXPECT_EQ(ReadText(m_folder / "breath/001.ScrTrn"), "\xEF\xBB\xBFThe cat sat on the mat.\n\n");
    EXPECT_EQ(ReadText(m_folder / "breath/002.ScrTrn"),
              "\xEF\xBB\xBF"
              "And the dog ran round and round the garden all day long.\n\n");
}

// Another text, or a translation that does not pair, is refused with its
// own exit status or message; nothing is written.
TEST_F(ImportTool, RefusesATranscriptOrTranslationThatDoesNotFit)
{
    // A text that is unrelated to the recording, long enough to be refused with status 3 rather
    // than forced into the audio.
    std::ofstream(m_folder / "other.txt")
        << "The museum opens at nine in the morning and closes at six. Children go in for free. "
           "Dogs are not allowed. The cafe on the ground floor sells tea, cakes and sandwiches. "
           "Please ask at the desk for a map.";
    // The blank line makes two paragraphs, and the first holds one sentence against the script's
    // three. The tool refuses this with status 1.
    std::ofstream(m_folder / "ja.txt") << "駅で会った。\n\n雨がひどかった。\n";
    // In --translation-lines mode each line pairs with one sentence, and the blank second line
    // leaves sentence two untranslated.
    std::ofstream(m_folder / "lines.txt") << "駅で会った。\n\n誰も傘を持っていなかった。\n";
    // A snapshot of the folder, compared after each refused run to show that nothing was created,
    // not even a talk/ folder.
    const std::vector<std::string> before = m_folder.Names();
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"another text",
         {m_folder / "talk.wav", "--transcript", m_folder / "other.txt"},
         3,
         "は録音と合いません"},
        {"paragraphs that differ",
         {m_folder / "talk.wav", "--transcript", m_folder / "talk.txt", "--translation",
          m_folder / "ja.txt"},
         1,
         "段落 1 がスクリプトでは 3 文（「We met at the station.」）、訳では 1 文"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE adds the case name to every failure inside this iteration.
        SCOPED_TRACE(c.name);
        const ToolRun run = RunTool(c.arguments, m_logs);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_EQ(m_folder.Names(), before);
    }
    // One line per sentence, a blank line for a sentence left untranslated.
    const ToolRun run = RunTool({m_folder / "talk.wav", "--transcript", m_folder / "talk.txt",
                                 "--translation", m_folder / "lines.txt", "--translation-lines"},
                                m_logs);
    ASSERT_EQ(run.status, 0) << run.errors;
    // Line one of lines.txt pairs with sentence one, and the blank line gives lesson 002 an empty
    // translation.
    EXPECT_EQ(ReadText(m_folder / "talk/001.ScrTrn"),
              "\xEF\xBB\xBFWe met at the station.\n駅で会った。\n");
    EXPECT_EQ(ReadText(m_folder / "talk/002.ScrTrn"), "\xEF\xBB\xBFIt was raining hard.\n\n");
    // The third line pairs with the third sentence, so the blank line was counted as a sentence's
    // place and not skipped.
    EXPECT_EQ(ReadText(m_folder / "talk/003.ScrTrn"),
              "\xEF\xBB\xBFNobody had an umbrella.\n誰も傘を持っていなかった。\n");
}

// An import killed outright leaves its temporary folder; the next import
// into the same place removes it.
TEST_F(ImportTool, TheNextImportRemovesWhatAKilledOneLeft)
{
    // Builds long.wav by repeating the talk 150 times, so that a 4 s talk becomes 600 s. The
    // import then runs long enough to be caught while its temporary folder exists.
    const spoken::Audio talk = spoken::ReadWav(m_folder / "talk.wav");
    spoken::Audio repeated{talk.sampleRate, {}};
    for (int i = 0; i < 150; ++i)
        repeated.samples.insert(repeated.samples.end(), talk.samples.begin(), talk.samples.end());
    ASSERT_TRUE(spoken::WriteWav(m_folder / "long.wav", repeated));
    const std::string out = m_folder / "lessons";
    // argv points into the strings of args, so args must stay alive and unchanged until execv.
    // Since C++17, data() on a non-const string gives the char* that execv takes.
    std::vector<std::string> args = {QUILLABY_IMPORT, m_folder / "long.wav", "--out", out};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // In the child, stdout and stderr go to /dev/null, and the child becomes the import. The
    // _exit(127) runs only if execv returns, which means the exec failed.
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Killed as soon as its temporary folder is there.
    const auto staging = [&] {
        // The temporary folder sits beside the output folder and is named ".lessons.importing-"
        // followed by a suffix, so a prefix match is used.
        for (const std::string& name : m_folder.Names())
            if (name.rfind(".lessons.importing-", 0) == 0)
                return true;
        return false;
    };
    bool seen = false;
    int raw = 0;
    // waitpid with WNOHANG returns 0 while the child is still running. The loop polls about every
    // 1 ms until the temporary folder appears or the child exits.
    while (!seen && ::waitpid(pid, &raw, WNOHANG) == 0) {
        seen = staging();
        if (!seen)
            ::usleep(1000);
    }
    // If the child finished before the folder was seen, the kill would test nothing, so the test
    // stops here.
    ASSERT_TRUE(seen) << "the import ended before it could be killed";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &raw, 0);
    // SIGKILL cannot be caught, so the import had no chance to clean up, and the temporary folder
    // must still be there after the child is reaped.
    ASSERT_TRUE(staging());

    // A fresh import into the same --out must remove the leftover folder and still write its
    // lessons.
    const ToolRun run = RunTool({m_folder / "talk.wav", "--out", out}, m_logs);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_FALSE(staging());
    EXPECT_TRUE(std::filesystem::is_regular_file(out + "/001.wav"));
}

TEST_F(ImportTool, BadInputExitsWith1AndLeavesNothingBehind)
{
    // A shortened copy of the MP3, which the tool must recognise as cut off rather than as a
    // non-audio file.
    ASSERT_TRUE(spoken::WriteCutCopy(m_folder / "talk.mp3", m_folder / "cut.mp3"));
    std::ofstream(m_folder / "notes.mp3") << "my notes";
    std::ofstream(m_folder / "empty.wav");
    // A directory with a .wav name, so opening it as a recording fails with a message about a
    // folder.
    std::filesystem::create_directory(m_folder / "folder.wav");
    // An existing folder used as --out, which the tool must refuse rather than write into.
    std::filesystem::create_directory(m_folder / "taken");
    const std::vector<std::string> before = m_folder.Names();

    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        long fileSizeLimit;
        const char* says;
    };
    // Every case must exit with 1, print nothing on stdout, name its problem on stderr, and leave
    // m_folder as it was. The last case makes writes fail through a 64 KiB file size limit, and
    // the expected message is the system's text for EFBIG.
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

// A disk that can hold the lessons (2 bytes a sample at 44.1 kHz) and little
// more takes the import, which needs no temporary copy of the samples; one
// that fills up while the lessons are written is left as it was.
TEST_F(ImportTool, NeedsNoMoreDiskThanTheLessonsAndLeavesNothingOnAFullOne)
{
    // The bytes of 16-bit mono audio at 44.1 kHz for the whole talk. For example, a 4.0 s talk
    // gives 4.0 × 44,100 × 2 = 352,800 bytes.
    const long lessonBytes = static_cast<long>(m_seconds * 44100 * 2);
    struct Case {
        const char* name;
        long bytes;
        int status;
    };
    // The first case allows the lessons plus 64 KiB and must succeed. The second allows half the
    // lessons and must fail with status 1 and leave nothing behind.
    const Case cases[] = {
        {"room for the lessons", lessonBytes + 64 * 1024, 0},
        {"room for half of them", lessonBytes / 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh mount point for each case, so the second case does not see the first case's
        // lessons.
        TempFolder mountPoint{"quillaby-import-tmpfs"};
        // The size is given in KiB and rounded down: 352,800 + 65,536 bytes gives "size=408k".
        const std::string size = "size=" + std::to_string(c.bytes / 1024) + "k";
        // Mounting a tmpfs needs privileges. Without them GTEST_SKIP ends the whole test as
        // skipped, not just this case.
        if (::mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, size.c_str()) != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
        const ToolRun run =
            RunTool({m_folder / "talk.wav", "--out", mountPoint / "lessons"}, m_logs);
        // The names are read before umount, because after unmounting the mount point shows only
        // the empty directory beneath it.
        const std::vector<std::string> left = mountPoint.Names();
        ::umount(mountPoint.Path().c_str());
        EXPECT_EQ(run.status, c.status) << run.errors;
        if (c.status == 0) {
            EXPECT_EQ(left, std::vector<std::string>{"lessons"});
        } else {
            // ENOSPC must reach the user as the system's message, and the failed import must leave
            // the tmpfs empty.
            EXPECT_NE(run.errors.find("No space left on device"), std::string::npos) << run.errors;
            EXPECT_TRUE(left.empty()) << testing::PrintToString(left);
        }
    }
}

// A video with an English subtitle stream inside and Japanese subtitles
// beside it: --list shows both, and the import takes them as script and
// translation.
TEST_F(ImportTool, ListsAVideosSubtitlesAndImportsThem)
{
    // The cue boundaries do not follow the sentences: "It was" ends the first cue, while "raining
    // hard." starts the second.
    const std::vector<std::string> english = {"We met at the station. It was", "raining hard.",
                                              "Nobody had an umbrella."};
    const std::vector<std::string> japanese = {"駅で会った。", "雨が強く降っていた。",
                                               "誰も傘を持っていなかった。"};
    const auto srt = [this](const std::vector<std::string>& lines, const std::string& path) {
        std::ofstream out(path);
        const auto& spans = m_talk.sentences;
        // The first cue runs into the second sentence.
        const double cut = spans[1].start + 0.4 * (spans[1].end - spans[1].start);
        const double times[][2] = {
            {spans[0].start, cut}, {cut, spans[1].end}, {spans[2].start, spans[2].end}};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            char stamp[80];
            // Rounds a time to whole milliseconds, so 2.4005 s becomes 2401 ms.
            const auto ms = [](double t) { return static_cast<int>(t * 1000 + 0.5); };
            // Minutes and hours are written as 00, so every time must be under 60 s. For example,
            // 2401 ms is written as "00:00:02,401".
            std::snprintf(stamp, sizeof stamp, "00:00:%02d,%03d --> 00:00:%02d,%03d",
                          ms(times[i][0]) / 1000, ms(times[i][0]) % 1000, ms(times[i][1]) / 1000,
                          ms(times[i][1]) % 1000);
            out << i + 1 << "\n" << stamp << "\n" << lines[i] << "\n\n";
        }
    };
    srt(english, m_folder / "english.srt");
    // The side file takes the video's stem plus a language tag, and the tool lists it under that
    // language.
    srt({japanese[0], japanese[1], japanese[2]}, m_folder / "talk.ja.srt");
    // The English cues become a subtitle stream inside the video, and the metadata tags that
    // stream with the language eng.
    ASSERT_TRUE(spoken::MakeVideo(m_folder / "talk.wav", {m_folder / "english.srt"}, m_seconds,
                                  m_folder / "talk.mp4", {"-metadata:s:s:0", "language=eng"}));

    const ToolRun list = RunTool({"--list", m_folder / "talk.mp4"}, m_logs);
    ASSERT_EQ(list.status, 0) << list.errors;
    // Streams are numbered from 0: #1 is the AAC audio and #2 is the embedded subtitle stream.
    EXPECT_NE(list.out.find("#1 音声 aac 言語"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("#2 字幕 mov_text 言語 eng"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("talk.ja.srt 言語 ja"), std::string::npos) << list.out;

    const std::string out = m_folder / "lessons";
    // With no --transcript or --subtitles, the import picks the script from stream #2 and the
    // translation from talk.ja.srt, and it names both sources in its summary.
    const ToolRun run = RunTool({m_folder / "talk.mp4", "--out", out}, m_logs);
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.out.find("台本は「" + std::string(m_folder / "talk.mp4") +
                           " #2」の字幕から、訳は「" + std::string(m_folder / "talk.ja.srt") +
                           "」の字幕から取りました。"),
              std::string::npos)
        << run.out;
    std::string scripts;
    for (const char* stem : {"001", "002", "003"}) {
        std::ifstream in(out + "/" + stem + ".ScrTrn");
        scripts += std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Each lesson must hold a whole sentence followed by its Japanese line, even though the first
    // cue ended partway through the second sentence.
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string sentence = k == 0   ? "We met at the station."
                                     : k == 1 ? "It was raining hard."
                                              : "Nobody had an umbrella.";
        EXPECT_NE(scripts.find(sentence + "\n" + japanese[k] + "\n"), std::string::npos) << scripts;
    }

    // Choosing stream #0 as the subtitles must fail with status 1 and a message that names #0.
    const ToolRun pictures = RunTool(
        {m_folder / "talk.mp4", "--subtitle-stream", "0", "--out", m_folder / "none"}, m_logs);
    EXPECT_EQ(pictures.status, 1);
    EXPECT_NE(pictures.errors.find("#0"), std::string::npos) << pictures.errors;
}
