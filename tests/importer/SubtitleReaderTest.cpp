/*
 * Checks the subtitle reader at each level: cleaning the text of one cue, decoding the bytes of a
 * file into UTF-8, reading whole files in each format, giving reasons when a file yields no cues,
 * and finding and choosing subtitle files beside a video. Most tests are tables of cases that feed
 * raw input to one function and compare its output. SCOPED_TRACE or a streamed message names the
 * failing case. File tests first write their bytes into a TempFolder, so the reader opens real
 * files by path.
 */
#include "SubtitleReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TempFolder.h"

namespace
{

// Writes in binary mode so the CRLF line ends of kSrt and any raw non-UTF-8 bytes reach the reader
// exactly as given. The temporary stream is flushed and closed at the end of the statement.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The same three cues in each format, with the styling each format has: a
// speaker label, italics, a sound description alone in a cue, a line break.
const char* const kSrt = "1\r\n"
                         "00:00:01,000 --> 00:00:02,500\r\n"
                         "[JOHN] <i>Hello</i> there,\r\n"
                         "my friend.\r\n"
                         "\r\n"
                         "2\r\n"
                         "00:00:03,000 --> 00:00:04,000\r\n"
                         "[music]\r\n"
                         "\r\n"
                         "3\r\n"
                         "00:00:04,200 --> 00:00:06,000\r\n"
                         "<font color=\"#ffff00\">How are</font> you? (laughs)\r\n";

// Besides styling, this carries what only WebVTT has: the header line, a NOTE block, cue settings
// after the times, and an identifier line before the third cue. None of these may end up in cue
// text.
const char* const kVtt = "WEBVTT\n"
                         "\n"
                         "NOTE made for a test\n"
                         "\n"
                         "00:00:01.000 --> 00:00:02.500 align:start position:10%\n"
                         "<v John>Hello</v> <b>there</b>,\n"
                         "my friend.\n"
                         "\n"
                         "00:00:03.000 --> 00:00:04.000\n"
                         "(music playing)\n"
                         "\n"
                         "cue-3\n"
                         "00:00:04.200 --> 00:00:06.000\n"
                         "<c.loud>How are</c> you? [laughs]\n";

// The Dialogue lines put the text after the ninth comma and the speaker in the Name field. Brace
// override blocks and the \N and \h codes carry the styling. The second cue holds only music
// notes, so, like the sound cues in the other formats, it must vanish.
const char* const kAss = "[Script Info]\n"
                         "ScriptType: v4.00+\n"
                         "\n"
                         "[V4+ Styles]\n"
                         "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
                         "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, "
                         "ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
                         "MarginL, MarginR, MarginV, Encoding\n"
                         "Style: Default,Arial,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,"
                         "0,0,100,100,0,0,1,2,2,2,10,10,10,1\n"
                         "\n"
                         "[Events]\n"
                         "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
                         "Effect, Text\n"
                         "Dialogue: 0,0:00:01.00,0:00:02.50,Default,John,0,0,0,,{\\i1}Hello{\\i0} "
                         "there,\\Nmy friend.\n"
                         "Dialogue: 0,0:00:03.00,0:00:04.00,Default,,0,0,0,,{\\an8}♪ ♪\n"
                         "Dialogue: 0,0:00:04.20,0:00:06.00,Default,,0,0,0,,{\\c&H00FFFF&}How "
                         "are{\\r} you?\\h(laughs)\n";

} // namespace

// Each case gives a raw cue text and what must remain. Markup of every format is removed, speaker
// labels and bracketed or parenthesised sounds are dropped, and line breaks and runs of whitespace
// fold into one space. A cue of only sound, music or dots becomes empty. Two cases guard against
// removing too much: a bare '<' that opens no tag, and a mixed-case word before a colon, are both
// kept.
TEST(SubtitleReader, CleansCueTextToWhatIsSpoken)
{
    struct Case {
        const char* raw;
        const char* clean;
    };
    const Case cases[] = {
        {"{\\i1}Hello{\\i0}\\Nworld", "Hello world"},
        {"{\\pos(10,20)\\c&HFF&}Far\\hand\\nnear", "Far and near"},
        {"{\\p1}m 0 0 l 100 0 100 100{\\p0}Sign here.", "Sign here."},
        {"<i>Yes</i>, <font color=\"red\">really</font>.", "Yes, really."},
        {"<v Mary Ann>I know.</v>", "I know."},
        {"<00:00:01.500><c>Word</c> by word", "Word by word"},
        {"[JOHN] Stop it!", "Stop it!"},
        {"(laughs) That's funny. [door slams]", "That's funny."},
        {"MARY: Come in.\n- DR. SMITH: Thanks.", "Come in. Thanks."},
        {"- Where?\n- Here.", "Where? Here."},
        {"Note: this stays.", "Note: this stays."},
        {"I said (quietly)\nno.", "I said no."},
        {"[music\nplaying]", ""},
        {"♪ La la la ♪", ""},
        {"♪ sung line", ""},
        {"He sang ♪ la la ♪ badly.", "He sang badly."},
        {"（拍手）ありがとう。", "ありがとう。"},
        {"【太郎】行こう！", "行こう！"},
        {"3 < 4 is true", "3 < 4 is true"},
        {"...", ""},
        {"  many   spaces\there ", "many spaces here"},
    };
    // Streaming the raw text into the failure message lets a failed case name itself.
    for (const Case& c : cases)
        EXPECT_EQ(CleanCueText(c.raw), c.clean) << c.raw;
}

TEST(SubtitleReader, TakesUtf8Utf16ShiftJisAndWestern8BitAndRefusesOtherBytes)
{
    const std::string hello = "こんにちは";
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding; // null: refused
        // Defaults to the greeting, so only the Western case has to give its own expected text.
        std::string text = "こんにちは";
    };
    // Each case gives raw bytes, the encoding the reader must report, and the expected text. The
    // 'neither' bytes fit no accepted encoding and must be refused.
    const Case cases[] = {
        {"UTF-8", hello, "UTF-8"},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + hello, "UTF-8"},
        {"UTF-16LE", std::string("\xFF\xFE\x53\x30\x93\x30\x6B\x30\x61\x30\x6F\x30", 12),
         "UTF-16LE"},
        {"UTF-16BE", std::string("\xFE\xFF\x30\x53\x30\x93\x30\x6B\x30\x61\x30\x6F", 12),
         "UTF-16BE"},
        {"CP932", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", "CP932"},
        {"neither", "abc\x81 \x81", nullptr},
        // Also well-formed CP932, but without kana: a Western file.
        {"Windows-1252", "r\xE9sum\xE9s", "Windows-1252", "résumés"},
        {"UTF-16 cut in a character", std::string("\xFF\xFE\x53\x30\x93", 5), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text, encoding, error;
        // The file name is used only in messages; the refusal branch checks that it appears in the
        // error.
        const bool ok = SubtitleBytesToUtf8(c.bytes, "talk.ja.srt", text, encoding, error);
        if (c.encoding == nullptr) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find("talk.ja.srt"), std::string::npos) << error;
        } else {
            // ASSERT returns from the whole test on a failed decode, so the later cases are
            // skipped once comparing encoding and text would be meaningless.
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(encoding, c.encoding);
            EXPECT_EQ(text, c.text);
        }
    }
}

// The same cues written as SRT, WebVTT, ASS and SSA read alike: times, and
// text without styling; the cue of only a sound description is gone.
TEST(SubtitleReader, ReadsEachFormatIntoTheSameCleanCues)
{
    TempFolder folder;
    // The SSA case is the ASS script with its version and styles header set back to the v4 names,
    // so both headers must read to the same events.
    std::string ssa = kAss;
    ssa.replace(ssa.find("v4.00+"), 6, "v4.00");
    ssa.replace(ssa.find("[V4+ Styles]"), 12, "[V4 Styles]");
    struct Case {
        const char* name;
        std::string text;
    };
    // The cp932.srt case is an LF-only SRT without the sound cue. Its trailing CP932 bytes after
    // "How are you?" must be cleaned away, leaving the same two cues as the other formats.
    const Case cases[] = {
        {"talk.srt", kSrt},
        {"talk.vtt", kVtt},
        {"talk.ass", kAss},
        {"talk.ssa", ssa},
        {"cp932.srt",
         "1\n00:00:01,000 --> 00:00:02,500\nHello there,\nmy friend.\n\n"
         "2\n00:00:04,200 --> 00:00:06,000\nHow are you? \x81\x69\x8F\xCE\x82\xA2\x81\x6A\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder / c.name, c.text);
        std::vector<SubtitleCue> cues;
        std::string error;
        ASSERT_TRUE(ReadSubtitleFile(folder / c.name, cues, error)) << error;
        // Two cues are expected because the sound-only cue of each file is dropped, which moves
        // the third cue to index 1.
        ASSERT_EQ(cues.size(), 2u);
        EXPECT_EQ(cues[0].text, "Hello there, my friend.");
        // Times come back as floating-point seconds, so they are compared within 11 ms rather than
        // exactly.
        EXPECT_NEAR(cues[0].start, 1.0, 0.011);
        EXPECT_NEAR(cues[0].end, 2.5, 0.011);
        EXPECT_EQ(cues[1].text, "How are you?");
        EXPECT_NEAR(cues[1].start, 4.2, 0.011);
        EXPECT_NEAR(cues[1].end, 6.0, 0.011);
    }
}

// Each unreadable file must fail with no cues and with an error that names the file and contains
// the given phrase. An empty phrase only requires the name, since find("") matches at position 0.
TEST(SubtitleReader, SaysWhyASubtitleFileGivesNoScript)
{
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    };
    // Empty and whitespace-only files share one reason, and a file whose only cue is a sound label
    // has another. Prose and binary bytes need only be refused. A wrong extension must be answered
    // with the accepted ".srt". missing.srt is never written, so opening it fails.
    const Case cases[] = {
        {"empty.srt", "", "空"},
        {"blank.vtt", "\n\n  \n", "空"},
        {"sounds.srt", "1\n00:00:01,000 --> 00:00:02,000\n[music]\n\n", "字幕の文がありません"},
        {"notes.srt", "These are my notes, not subtitles.\n", ""},
        {"binary.ass", std::string("\x00\x01\xFF\xFE\x80", 5), ""},
        {"talk.txt", "Hello.\n", ".srt"},
        {"missing.srt", "", "開けません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) != "missing.srt")
            WriteBytes(folder / c.name, c.bytes);
        std::vector<SubtitleCue> cues;
        std::string error;
        EXPECT_FALSE(ReadSubtitleFile(folder / c.name, cues, error));
        // The output vector must stay empty even on failure, so a caller never sees partial cues.
        EXPECT_TRUE(cues.empty());
        EXPECT_NE(error.find(c.name), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// Only files named after the video's stem, with an optional single language tag and a subtitle
// extension, count as its subtitles. A longer stem, another name, a .txt file and the two-part
// en.forced tag must be left out.
TEST(SubtitleReader, FindsTheSubtitlesBesideAVideo)
{
    TempFolder folder;
    for (const char* name : {"talk.mp4", "talk.en.srt", "talk.ja.vtt", "talk.srt", "talk.en-US.ass",
                             "talker.en.srt", "other.srt", "talk.txt", "talk.en.forced.srt"})
        WriteBytes(folder / name, "x");
    // A directory with a subtitle-like name must not be listed as a file.
    std::filesystem::create_directory(folder / "talk.fr.srt");

    const std::vector<SidecarSubtitle> found = FindSidecarSubtitles(folder / "talk.mp4");
    std::vector<std::pair<std::string, std::string>> names;
    for (const SidecarSubtitle& s : found)
        names.emplace_back(std::filesystem::path(s.path).filename().string(), s.language);
    // The expected list is in byte order of file name, which puts en-US before en because '-'
    // sorts before '.'. Each entry carries the tag between stem and extension, or an empty
    // language when there is none.
    EXPECT_EQ(names, (std::vector<std::pair<std::string, std::string>>{{"talk.en-US.ass", "en-US"},
                                                                       {"talk.en.srt", "en"},
                                                                       {"talk.ja.vtt", "ja"},
                                                                       {"talk.srt", ""}}));

    struct Case {
        std::vector<SidecarSubtitle> sidecars;
        const char* language;
        const char* chosen;
    };
    // Three-letter codes choose the same file as two-letter ones, and a region tag matches its
    // bare language, so "en" chooses talk.en-US.ass because it comes first in the list. In these
    // cases an untagged file is chosen for English but not for Japanese or French. An empty result
    // means nothing fits.
    const Case cases[] = {
        {found, "en", "talk.en-US.ass"},
        {found, "eng", "talk.en-US.ass"},
        {found, "ja", "talk.ja.vtt"},
        {found, "jpn", "talk.ja.vtt"},
        {found, "fr", ""},
        {{{"talk.srt", ""}, {"talk.ja.srt", "ja"}}, "en", "talk.srt"},
        {{{"talk.srt", ""}}, "ja", ""},
    };
    for (const Case& c : cases) {
        const std::string chosen = ChooseSidecar(c.sidecars, c.language);
        // Only the file name is compared, so an empty choice yields an empty name.
        EXPECT_EQ(std::filesystem::path(chosen).filename().string(), c.chosen) << c.language;
    }
}
