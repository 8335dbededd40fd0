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
    };
    LessonFiles files;
    for (const ReadCase& c : cases) {
        files.Write("x.ScrTrn", c.bytes);
        LessonText text;
        ASSERT_TRUE(ReadLessonText(files.Path("x.ScrTrn"), text)) << c.what;
        EXPECT_EQ(text.script, c.script) << c.what;
        EXPECT_EQ(text.translation, c.translation) << c.what;
    }
}

TEST(LessonText, RefusesMissingAndUndecodableFiles)
{
    LessonFiles files;
    LessonText text;
    text.script = "old";
    EXPECT_FALSE(ReadLessonText(files.Path("missing.ScrTrn"), text));
    EXPECT_TRUE(text.script.empty());
    files.Write("bad.ScrTrn", "abc\x81\nxyz\n"); // a lead byte without its trail byte
    EXPECT_FALSE(ReadLessonText(files.Path("bad.ScrTrn"), text));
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
