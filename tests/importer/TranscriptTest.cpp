/*
 * Checks the transcript reader: splitting text into paragraphs of sentences in English and
 * Japanese, refusing a transcript without words or with an overlong sentence, pairing a
 * translation file with the transcript sentence by sentence, and accepting only UTF-8. Paragraphs
 * are compared as nested lists of sentence strings, so each case states every boundary exactly.
 * The reading functions take a path and fill an output and an error string; their cases first
 * write real files into a TempFolder.
 */
#include "Transcript.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"

using namespace std::string_literals;

TEST(Transcript, BreaksSentencesWhereTheyEnd)
{
    struct Case {
        std::string text;
        Paragraphs paragraphs;
    };
    // Abbreviations, initials, decimals and ellipses must not end a sentence. A closing quote
    // after a mark stays with its sentence; a lowercase word after it continues the sentence,
    // while a capital after it starts a new one. The control-character case uses the s suffix so
    // its embedded NUL stays in the string instead of ending it. Input with no word at all gives
    // no paragraphs.
    const Case cases[] = {
        {"Hello there. How are you? Fine!", {{"Hello there.", "How are you?", "Fine!"}}},
        {"Mr. Smith met Dr. Jones at 9 a.m. on Monday, i.e. the first day. Then he left.",
         {{"Mr. Smith met Dr. Jones at 9 a.m. on Monday, i.e. the first day.", "Then he left."}}},
        {"“Are you sure?” she asked. “Yes!” He nodded.",
         {{"“Are you sure?” she asked.", "“Yes!”", "He nodded."}}},
        {"He said \"Stop.\" Then he left.", {{"He said \"Stop.\"", "Then he left."}}},
        {"It costs 3.5 dollars. Wait...  what?!", {{"It costs 3.5 dollars.", "Wait... what?!"}}},
        // A hard-wrapped file: one line break is a space, a blank line ends
        // a paragraph.
        {"The rain in Spain falls\nmainly on the plain. It\r\nrarely snows.\n\n  \nA "
         "new\tparagraph",
         {{"The rain in Spain falls mainly on the plain.", "It rarely snows."},
          {"A new paragraph"}}},
        // Control characters never get through; pieces without a word are dropped.
        {"Bad\x01"
         "byte and a NUL\0here.\xC2\x85\x7F"s,
         {{"Bad byte and a NUL here."}}},
        {"Café costs 5 €. 你好。Okay 😀.", {{"Café costs 5 €.", "你好。", "Okay 😀."}}},
        {"— !?\n\n...", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitParagraphs(c.text), c.paragraphs) << c.text;
    // SplitSentences flattens the paragraphs into one list, so a blank line still separates
    // sentences but leaves no trace in the result.
    EXPECT_EQ(SplitSentences("One. Two.\n\nThree."),
              (std::vector<std::string>{"One.", "Two.", "Three."}));
}

// With TextLanguage::Japanese, full-width marks end sentences without any following space. Quoted
// 「」 text with no mark of its own stays inside its sentence. Wrapped lines join with no space
// added, and an English abbreviation still does not cause a break.
TEST(Transcript, BreaksJapaneseSentences)
{
    struct Case {
        std::string text;
        Paragraphs paragraphs;
    };
    const Case cases[] = {
        {"一つ目の文。二つ目？「三つ」と言った。最後！",
         {{"一つ目の文。", "二つ目？", "「三つ」と言った。", "最後！"}}},
        // Lines of one paragraph run on without a space.
        {"折り返した\n訳です。\n\n次の段落。", {{"折り返した訳です。"}, {"次の段落。"}}},
        {"Mr. スミスは来た。", {{"Mr. スミスは来た。"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitParagraphs(c.text, TextLanguage::Japanese), c.paragraphs) << c.text;
}

// The loop makes a sentence one word longer than kMaxSentenceWords. The expected "2001" in the
// message therefore ties this test to a limit of 2000.
TEST(Transcript, RefusesATranscriptWithoutWordsOrWithAnEndlessSentence)
{
    TempFolder folder;
    std::ofstream(folder / "marks.txt") << "— !?\n";
    std::string endless = "Word";
    for (int i = 0; i < kMaxSentenceWords; ++i)
        endless += " word";
    // The short first sentence makes the overlong one sentence 2, which the error must name
    // together with its opening words.
    std::ofstream(folder / "endless.txt") << "A short one. " << endless << "end.";
    Paragraphs paragraphs;
    std::string error;
    EXPECT_FALSE(ReadTranscript(folder / "marks.txt", paragraphs, error));
    EXPECT_NE(error.find("単語が一つもありません"), std::string::npos) << error;
    EXPECT_FALSE(ReadTranscript(folder / "endless.txt", paragraphs, error));
    EXPECT_NE(error.find("文 2（「Word word"), std::string::npos) << error;
    EXPECT_NE(error.find("2001 語"), std::string::npos) << error;
}

// A translation pairs with its transcript sentence by sentence, or not at
// all: a blank line too many or a sentence too few is refused, naming the
// first paragraph that differs.
TEST(Transcript, PairsTranslationsSentenceBySentence)
{
    // Five sentences, in paragraphs of two, one and two, give the shape each translation must
    // match.
    TempFolder folder;
    const Paragraphs transcript = {{"One.", "Two."}, {"Three."}, {"Four.", "Five."}};
    struct Case {
        const char* name;
        std::string text;
        TranslationLayout layout;
        std::vector<std::string> translations; // empty: refused
        const char* says;
    };
    // In Paragraphs layout the translation is split like the transcript and must have the same
    // number of sentences in each paragraph. In Lines layout each line pairs with one sentence by
    // count alone. A blank line in between is kept as an empty translation, a trailing blank line
    // is ignored, and a line holding 。 is not split.
    const Case cases[] = {
        {"paragraphs",
         "一。二。\n\n三。\n\n四。\n五。\n",
         TranslationLayout::Paragraphs,
         {"一。", "二。", "三。", "四。", "五。"},
         ""},
        {"a sentence missing",
         "一。二。\n\n三。\n\n四。\n",
         TranslationLayout::Paragraphs,
         {},
         "段落 3 がスクリプトでは 2 文（「Four.」）、訳では 1 文（「四。」）です"},
        {"a blank line too many",
         "一。\n\n二。\n\n三。\n\n四。五。",
         TranslationLayout::Paragraphs,
         {},
         "段落 1 がスクリプトでは 2 文"},
        {"a paragraph missing",
         "一。二。\n\n三。",
         TranslationLayout::Paragraphs,
         {},
         "段落 3 がスクリプトでは 2 文（「Four.」）、訳では ありません"},
        {"lines",
         "一\n\n三。まだ三\n四\n五\n\n",
         TranslationLayout::Lines,
         {"一", "", "三。まだ三", "四", "五"},
         ""},
        {"a line missing",
         "一\n二\n三\n四\n",
         TranslationLayout::Lines,
         {},
         "の行数 (4) がスクリプトの文の数 (5) と合いません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder / "ja.txt", std::ios::binary) << c.text;
        // Starts non-empty, so a successful read must replace what the vector held rather than
        // append to it.
        std::vector<std::string> translations = {"left over"};
        std::string error;
        const bool paired =
            ReadTranslation(folder / "ja.txt", transcript, c.layout, translations, error);
        EXPECT_EQ(paired, !c.translations.empty()) << error;
        if (paired) {
            EXPECT_EQ(translations, c.translations);
        } else {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
            // Every refusal must also contain one fixed phrase, whatever its reason.
            EXPECT_NE(error.find("何も書き出していません"), std::string::npos) << error;
        }
    }
}

// The byte cases follow strict UTF-8 rules. Shift_JIS text is refused here rather than guessed at,
// unlike subtitle files, which accept CP932.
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
    // A leading byte-order mark must be skipped rather than read as part of the first sentence.
    std::ofstream(folder / "bom.txt", std::ios::binary) << "\xEF\xBB\xBFOne. Two.";
    // CRLF and LF line ends are mixed; the CRLF blank line must still separate the two paragraphs.
    std::ofstream(folder / "ja.txt", std::ios::binary) << "\xEF\xBB\xBF一つ。\r\n\r\n二つ。\n";
    Paragraphs paragraphs;
    std::vector<std::string> lines;
    std::string error;
    EXPECT_FALSE(ReadTranscript(folder / "sjis.txt", paragraphs, error));
    EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
    ASSERT_TRUE(ReadTranscript(folder / "bom.txt", paragraphs, error)) << error;
    EXPECT_EQ(paragraphs, (Paragraphs{{"One.", "Two."}}));
    ASSERT_TRUE(ReadTranslation(folder / "ja.txt", {{"One."}, {"Two."}},
                                TranslationLayout::Paragraphs, lines, error))
        << error;
    EXPECT_EQ(lines, (std::vector<std::string>{"一つ。", "二つ。"}));
    // In Lines layout the error must still report the encoding, even though the line count would
    // not match either.
    EXPECT_FALSE(ReadTranslation(folder / "sjis.txt", {{"One.", "Two."}}, TranslationLayout::Lines,
                                 lines, error));
    EXPECT_NE(error.find("UTF-8"), std::string::npos) << error;
    EXPECT_FALSE(ReadTranscript(folder / "missing.txt", paragraphs, error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
}
