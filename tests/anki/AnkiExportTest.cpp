// quillaby-export-anki's decks, read back by an independent reader (the npm
// package anki-reader, run with Node.js): every note's fields and every
// recording must be there, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "AttemptStore.h"
#include "TempFolder.h"
#include "ToolRun.h"

namespace
{

// Returns the whole file as raw bytes, or an empty string when it cannot be opened, since the
// iterator then starts at its end.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, before any later
    // read.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Wav(size_t samples)
{
    std::vector<int16_t> pcm(samples);
    for (size_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<int16_t>((i * 37) % 2000 - 1000);
    // At 16000 Hz, 1600 samples last 0.1 s.
    const std::vector<uint8_t> bytes = CanonicalWav(pcm, 16000);
    return std::string(bytes.begin(), bytes.end());
}

// Keeps only the lines that start with prefix and sorts them, so the expectations do not depend on
// the order in which the reader prints.
std::vector<std::string> Lines(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class AnkiExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Stops every test with a build hint when the reader package is not installed.
        ASSERT_TRUE(std::filesystem::exists(std::string(QUILLABY_ANKI_READER_MODULES) +
                                            "/anki-reader/package.json"))
            << "the npm package anki-reader is not in " << QUILLABY_ANKI_READER_MODULES
            << ": build the target anki_reader_package with the npm registry reachable";
        // The space and the non-ASCII characters in the folder name test that the deck name is
        // carried over unchanged.
        m_folder = m_temp / "Unit 3 会話";
        std::filesystem::create_directories(m_folder);
        // The text holds &, <, >, quotes and CRLF endings to test escaping. lesson[2] tests how
        // media names are rewritten, and lesson3 has no recording.
        WriteBytes(m_folder + "/lesson 1.ScrTrn",
                   "Tom & Jerry <said> \"hi\".\r\nトムとジェリーが「やあ」と言った。\r\n");
        WriteBytes(m_folder + "/lesson 1.wav", Wav(1600));
        WriteBytes(m_folder + "/lesson[2].ScrTrn", "abc\nエービーシー\n");
        WriteBytes(m_folder + "/lesson[2].wav", Wav(3200));
        WriteBytes(m_folder + "/lesson3.ScrTrn", "No recording.\n録音なし。\n");
        // The reader writes the recordings it extracts into read/.
        std::filesystem::create_directories(m_temp / "read");
    }

    // quillaby-export-anki of the folder, or of the `lessons` named.
    ToolRun Export(const std::string& out, const std::vector<std::string>& lessons = {}) const
    {
        // Lesson names follow the options as extra arguments. With none given, the whole folder is
        // exported.
        std::vector<std::string> arguments = {m_folder, "--out", out};
        arguments.insert(arguments.end(), lessons.begin(), lessons.end());
        return RunTool(QUILLABY_EXPORT_ANKI, arguments, m_logs);
    }

    // The deck as the independent reader sees it; its recordings go to read/.
    ToolRun Read(const std::string& apkg) const
    {
        return RunTool(QUILLABY_NODE,
                       {QUILLABY_READ_DECK, QUILLABY_ANKI_READER_MODULES, apkg, m_temp / "read"},
                       m_logs);
    }

    TempFolder m_temp;
    TempFolder m_logs;
    std::string m_folder;
};

TEST_F(AnkiExport, EveryNotesFieldsAndRecordingReadBack)
{
    const std::string apkg = m_temp / "deck.apkg";
    const ToolRun exported = Export(apkg);
    ASSERT_EQ(exported.status, 0) << exported.errors;
    // The lesson without a recording is left out, and said so.
    EXPECT_NE(exported.errors.find("lesson3"), std::string::npos);

    const ToolRun deck = Read(apkg);
    ASSERT_EQ(deck.status, 0) << deck.out << deck.errors;
    // Each prefix selects one kind of record in the reader's tab-separated output.
    EXPECT_EQ(Lines(deck.out, "version"), std::vector<std::string>{"version\t11"});
    EXPECT_EQ(Lines(deck.out, "deck"),
              (std::vector<std::string>{"deck\tDefault\t0", "deck\tUnit 3 会話\t2"}));
    EXPECT_EQ(
        Lines(deck.out, "card"),
        (std::vector<std::string>{"card\tUnit 3 会話\tTom &amp; Jerry &lt;said&gt; \"hi\".\t"
                                  "トムとジェリーが「やあ」と言った。\t[sound:lesson 1.wav]",
                                  "card\tUnit 3 会話\tabc\tエービーシー\t[sound:lesson_2_.wav]"}));
    EXPECT_EQ(Lines(deck.out, "media"),
              (std::vector<std::string>{"media\tlesson 1.wav", "media\tlesson_2_.wav"}));
    // The extracted media must equal the source WAVs byte for byte, under the rewritten names.
    EXPECT_EQ(ReadBytes(m_temp / "read/lesson 1.wav"), ReadBytes(m_folder + "/lesson 1.wav"));
    EXPECT_EQ(ReadBytes(m_temp / "read/lesson_2_.wav"), ReadBytes(m_folder + "/lesson[2].wav"));

    // Anki's duplicate check: the first 32 bits of SHA-1("abc") = a9993e36...
    const std::vector<std::string> notes = Lines(deck.out, "note");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(), [](const std::string& line) {
        // The last 15 characters are a tab, ten digits, a tab and the sort field "abc".
        return line.size() > 15 && line.substr(line.size() - 15) == "\t2845392438\tabc";
    })) << deck.out;

    // A second export of the same lessons gives the notes the same guids, so
    // Anki updates them instead of adding them again.
    const std::string again = m_temp / "again.apkg";
    ASSERT_EQ(Export(again).status, 0);
    const ToolRun readAgain = Read(again);
    ASSERT_EQ(readAgain.status, 0) << readAgain.out << readAgain.errors;
    EXPECT_EQ(Lines(readAgain.out, "note"), notes);
}

TEST_F(AnkiExport, ChosenLessonsOnly)
{
    const std::string apkg = m_temp / "one.apkg";
    // A lesson is named by its base name, brackets included, without an extension.
    const ToolRun exported = Export(apkg, {"lesson[2]"});
    ASSERT_EQ(exported.status, 0) << exported.errors;
    const ToolRun deck = Read(apkg);
    ASSERT_EQ(deck.status, 0) << deck.out << deck.errors;
    EXPECT_EQ(
        Lines(deck.out, "card"),
        std::vector<std::string>{"card\tUnit 3 会話\tabc\tエービーシー\t[sound:lesson_2_.wav]"});
    EXPECT_EQ(Lines(deck.out, "media"), std::vector<std::string>{"media\tlesson_2_.wav"});
}

TEST_F(AnkiExport, FailuresWriteNothing)
{
    struct Case {
        const char* what;
        std::string out;
        std::vector<std::string> lessons;
        int status;
    };
    // Each case must exit with status 1, write no deck and print an error.
    const Case cases[] = {
        {"a folder that does not exist", m_temp / "no/such/deck.apkg", {}, 1},
        {"no lesson to export", m_temp / "none.apkg", {"lesson3"}, 1},
        {"a lesson not in the folder", m_temp / "gone.apkg", {"gone"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = Export(c.out, c.lessons);
        EXPECT_EQ(run.status, c.status);
        // Not even a partial deck may remain at the output path.
        EXPECT_FALSE(std::filesystem::exists(c.out));
        EXPECT_FALSE(run.errors.empty());
    }
    // No temporary file is left behind anywhere.
    for (const auto& entry : std::filesystem::directory_iterator(m_temp.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
}

} // namespace
