#include <gtest/gtest.h>

#include "LessonFiles.h"
#include "LessonText.h"

namespace
{

struct ReadCase {
    const char* what;
    std::string bytes;
    wxString script;
    wxString translation;
    bool decodable = true; // else the read fails but gives the text all the same
};

TEST(LessonText, ReadsBothLinesInEitherEncoding)
{
    const std::string longLine(10000, 'w');
    const ReadCase cases[] = {
        {"UTF-8", "I have a pen.\n\xE7\xA7\x81\n", "I have a pen.\n", U8("私\n")},
        {"UTF-8 with BOM", "\xEF\xBB\xBFHi\n\xE7\xA7\x81\n", "Hi\n", U8("私\n")},
        {"Shift_JIS, CR LF", "I don\x81\x66t know\r\n\x93\xFA\x96\x7B\r\n", U8("I don’t know\n"),
         U8("日本\n")},
        {"ASCII script, Shift_JIS translation", "Go\n\x83\x41\n", "Go\n", U8("ア\n")},
        {"no line end", "Hello", "Hello", ""},
        {"one line", "Hello\r\n", "Hello\n", ""},
        {"empty", "", "", ""},
        {"third line ignored", "a\nb\nc\n", "a\n", "b\n"},
        {"a line longer than any buffer", longLine + "\n\x96\xF3\n", longLine + "\n", U8("訳\n")},
        // Half-width katakana pairs can be valid UTF-8 too (C3 BD is "ý"):
        // without a longer UTF-8 sequence the text is Shift_JIS.
        {"Shift_JIS that is also UTF-8", "\xC3\xBD\n\xB1\xB2\n", U8("ﾃｽ\n"), U8("ｱｲ\n")},
        {"UTF-8 with a long sequence beside", "\xC3\xBD\n\xE7\xA7\x81\n", U8("ý\n"), U8("私\n")},
        {"UTF-8 that Shift_JIS cannot read", "\xC4\x80\n", U8("Ā\n"), ""},
        // Bytes that fit neither encoding become U+FFFD each, in the
        // encoding that loses fewer bytes.
        {"lead byte without its trail byte", "abc\x81\nxyz\n", U8("abc\uFFFD\n"), "xyz\n", false},
        {"Shift_JIS with a stray byte", "\x93\xFA\x96\x7B\xFF\n\x96\xF3\n", U8("日本\uFFFD\n"),
         U8("訳\n"), false},
        {"UTF-8 with a stray byte", "\xE7\xA7\x81\xFF\n", U8("私\uFFFD\n"), "", false},
        {"UTF-8 with a byte order mark", "\xEF\xBB\xBFHi\xC3\n", U8("Hi\uFFFD\n"), "", false},
    };
    LessonFiles files;
    for (const ReadCase& c : cases) {
        files.Write("x.ScrTrn", c.bytes);
        LessonText text;
        EXPECT_EQ(ReadLessonText(files.Path("x.ScrTrn"), text), c.decodable) << c.what;
        EXPECT_EQ(text.script, c.script) << c.what;
        EXPECT_EQ(text.translation, c.translation) << c.what;
    }
}

TEST(LessonText, RefusesAMissingFile)
{
    LessonFiles files;
    LessonText text;
    text.script = "old";
    EXPECT_FALSE(ReadLessonText(files.Path("missing.ScrTrn"), text));
    EXPECT_TRUE(text.script.empty());
}

// A line past the limit is cut at the last whole character within it and
// the rest of it is skipped, so the translation is still the second line.
TEST(LessonText, CutsALineLongerThanTheLimitAtAWholeCharacter)
{
    const std::string ascii(kLessonLineLimit + 10, 'w');
    // Three-byte characters: the limit falls inside one.
    std::string utf8;
    while (utf8.size() < kLessonLineLimit + 10)
        utf8 += "\xE7\xA7\x81";
    // Shift_JIS pairs after one single byte: the limit falls between a lead
    // byte and its trail byte.
    std::string shiftJis = "a";
    while (shiftJis.size() < kLessonLineLimit + 10)
        shiftJis += "\x96\xF3";
    struct Case {
        const char* what;
        std::string line;
        size_t keptCharacters;
    };
    const Case cases[] = {
        {"ASCII", ascii, kLessonLineLimit},
        {"UTF-8", utf8, kLessonLineLimit / 3},
        {"Shift_JIS", shiftJis, 1 + (kLessonLineLimit - 1) / 2},
    };
    LessonFiles files;
    for (const Case& c : cases) {
        files.Write("x.ScrTrn", c.line + "\r\nsecond\r\n");
        LessonText text;
        EXPECT_TRUE(ReadLessonText(files.Path("x.ScrTrn"), text)) << c.what;
        EXPECT_TRUE(text.lineCut) << c.what;
        EXPECT_EQ(text.script.length(), c.keptCharacters + 1) << c.what;
        EXPECT_TRUE(text.script.EndsWith("\n")) << c.what;
        EXPECT_EQ(text.script.Find(wxUniChar(0xFFFD)), wxNOT_FOUND) << c.what;
        EXPECT_EQ(text.translation, "second\n") << c.what;
    }
    // At the limit exactly nothing is cut.
    files.Write("x.ScrTrn", std::string(kLessonLineLimit, 'w') + "\nsecond");
    LessonText text;
    ASSERT_TRUE(ReadLessonText(files.Path("x.ScrTrn"), text));
    EXPECT_FALSE(text.lineCut);
    EXPECT_EQ(text.script.length(), kLessonLineLimit + 1);
    EXPECT_EQ(text.translation, "second");
}

TEST(LessonText, LowerCasesOnlyAsciiLetters)
{
    EXPECT_EQ(LowerAsciiLetters(U8("ABC xyz ÀÉ Ａアｱ [@]")), U8("abc xyz ÀÉ Ａアｱ [@]"));
}

TEST(LessonText, CountsShiftJisBytes)
{
    const struct {
        const char* text;
        size_t bytes;
    } cases[] = {
        {"", 0},       {"pen.", 4}, {"don’t", 6},
        {"日本語", 6}, {"ｱｲｳ", 3}, // half-width kana are single-byte
        {"“hi”", 6},               // the curly quotes are double-byte
        {"a😀", 3},                 // no Shift_JIS form: counted as two bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShiftJisLength(U8(c.text)), c.bytes) << c.text;
}

} // namespace
