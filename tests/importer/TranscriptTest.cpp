#include "Transcript.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"

TEST(Transcript, SplitsSentencesAtStopsAndLineEnds)
{
    struct Case {
        std::string text;
        std::vector<std::string> sentences;
    };
    const Case cases[] = {
        {"Hello there. How are you? Fine!", {"Hello there.", "How are you?", "Fine!"}},
        {"He said \"Stop.\" Then he left.", {"He said \"Stop.\"", "Then he left."}},
        {"It costs 3.5 dollars.Really", {"It costs 3.5 dollars.Really"}},
        {"Wait...  what?!\r\n\r\n  Yes\tand  no", {"Wait...", "what?!", "Yes and no"}},
        {"a line\nwithout a stop", {"a line", "without a stop"}},
        {"I don’t know.’ Next one", {"I don’t know.’", "Next one"}},
        {"...\n -- \n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSentences(c.text), c.sentences) << c.text;
}

TEST(Transcript, AcceptsOnlyUtf8)
{
    struct Case {
        std::string bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"plain", true},
        {"日本語の訳", true},
        {"\xF0\x9F\x98\x80", true},  // an emoji
        {"\x82\xA0\x82\xA2", false}, // Shift_JIS
        {"\xC0\x80", false},         // an overlong NUL
        {"\xED\xA0\x80", false},     // a surrogate
        {"ok \xE3\x81", false},      // cut inside a character
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;

    TempFolder folder;
    std::ofstream(folder / "sjis.txt", std::ios::binary) << "\x82\xA0. \x82\xA2.";
    std::ofstream(folder / "bom.txt", std::ios::binary) << "\xEF\xBB\xBFOne. Two.";
    std::ofstream(folder / "ja.txt", std::ios::binary) << "\xEF\xBB\xBF一つ。\r\n\r\n二つ。\n";
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(ReadTranscript(folder / "sjis.txt", lines, error));
    EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
    ASSERT_TRUE(ReadTranscript(folder / "bom.txt", lines, error)) << error;
    EXPECT_EQ(lines, (std::vector<std::string>{"One.", "Two."}));
    ASSERT_TRUE(ReadTranslations(folder / "ja.txt", lines, error)) << error;
    EXPECT_EQ(lines, (std::vector<std::string>{"一つ。", "二つ。"}));
    EXPECT_FALSE(ReadTranscript(folder / "missing.txt", lines, error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
}
