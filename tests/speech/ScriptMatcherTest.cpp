/*
 * Checks a speech-to-script matcher against synthetic speech. Each test speaks a sentence with
 * espeak-ng, optionally reshapes it with sox, then asks one shared matcher whether the audio says
 * a script, how much of it is covered and which words were missed. The matcher is built once in
 * SetUpTestSuite and freed in TearDownTestSuite. Each test's SetUp first requires it to be ready,
 * and skips the test when the synthesizer yields no samples. Match turns any refusal into a test
 * failure that carries the matcher's error message. The word-splitting and missing-model tests
 * need no audio and run outside the fixture.
 */
#include "ScriptMatcher.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SpokenAudio.h"

namespace
{

const char* const kScript = "Could you tell me the way to the station?";
const char* const kOther = "I would like a cup of coffee with milk.";

// `text` spoken by espeak-ng with `voice`, changed by the sox `effects`, its
// silence trimmed as the shadowing comparison trims it (0.15 s kept).
spoken::Audio Spoken(const std::string& text, const std::string& voice,
                     const std::vector<std::string>& effects = {})
{
    // With no samples or no effects the speech is returned as is, so sox runs only when there is
    // audio to change.
    const spoken::Audio speech = spoken::Speak(text, voice);
    if (speech.samples.empty() || effects.empty())
        return speech;
    // The process id in the file names keeps two test processes running at once from overwriting
    // each other's files.
    const std::string stem =
        (std::filesystem::temp_directory_path() / ("speech-" + std::to_string(::getpid())))
            .string();
    // This stays empty if writing the input or running sox fails, and callers assert against empty
    // samples.
    spoken::Audio out;
    // sox takes the input file, then the output file, then the effects, which are appended after
    // both names.
    std::vector<std::string> command = {"sox", stem + "-in.wav", stem + "-out.wav"};
    command.insert(command.end(), effects.begin(), effects.end());
    if (spoken::WriteWav(stem + "-in.wav", speech) && spoken::Run(command))
        out = spoken::ReadWav(stem + "-out.wav");
    // Both files are removed whether or not the command succeeded.
    std::filesystem::remove(stem + "-in.wav");
    std::filesystem::remove(stem + "-out.wav");
    return out;
}

class ScriptMatcherTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { matcher = std::make_unique<ScriptMatcher>(); }
    static void TearDownTestSuite() { matcher.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(matcher->Ready()) << matcher->Error();
        // A missing synthesizer skips the test rather than failing it, since no audio could be
        // made.
        if (spoken::Speak("test").samples.empty())
            GTEST_SKIP() << "espeak-ng is missing";
    }
    // EXPECT_TRUE is used because ASSERT_TRUE cannot return a value. A refused call is recorded as
    // a failure with the error, and the result is still returned.
    static ScriptMatch Match(const spoken::Audio& audio, const std::string& script)
    {
        ScriptMatch result;
        EXPECT_TRUE(matcher->Match(audio.samples.data(), audio.samples.size(), audio.sampleRate,
                                   script, result))
            << matcher->Error();
        return result;
    }
    static std::unique_ptr<ScriptMatcher> matcher;
};

std::unique_ptr<ScriptMatcher> ScriptMatcherTest::matcher;

// The script in several voices (one shifted down, one slower, one at 8 kHz)
// against another sentence in the same voice.
TEST_F(ScriptMatcherTest, TheScriptSaidInAnyVoiceAndAnotherSentence)
{
    struct Case {
        const char* voice;
        std::vector<std::string> effects;
    };
    // The pitch effect shifts down by 300 cents, tempo 0.8 slows the speech to 80 % without
    // changing its pitch, and rate 8000 resamples it to 8 kHz.
    const std::vector<Case> cases = {{"en-us+f2", {}},
                                     {"en-gb+m1", {}},
                                     {"en-us+f4", {"pitch", "-300"}},
                                     {"en-us+m3", {"tempo", "0.8"}},
                                     {"en-us+m3", {"rate", "8000"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.voice);
        const spoken::Audio right = Spoken(kScript, c.voice, c.effects);
        const spoken::Audio other = Spoken(kOther, c.voice, c.effects);
        ASSERT_FALSE(right.samples.empty() || other.samples.empty());
        const ScriptMatch said = Match(right, kScript);
        const ScriptMatch notSaid = Match(other, kScript);
        // The failure message prints goodness and frames per phone, to show how far a case fell
        // from the decision.
        EXPECT_TRUE(said.SaysScript()) << said.goodness << " " << said.framesPerPhone;
        EXPECT_GE(said.CoveragePercent(), 75.0);
        EXPECT_FALSE(notSaid.SaysScript()) << notSaid.goodness << " " << notSaid.framesPerPhone;
    }
}

// An attempt cut off part way, often inside a word, says the first words; the
// words after the cut are missing.
TEST_F(ScriptMatcherTest, APartialAttemptSaysItsFirstWords)
{
    struct Case {
        const char* voice;
        int percent; // of the trimmed speech kept
    };
    const std::vector<Case> cases = {
        {"en-us+f4", 40}, {"en-us+f4", 60}, {"en-gb+m1", 60}, {"en+klatt", 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.voice) + " " + std::to_string(c.percent) + " %");
        // The speech is trimmed before it is cut, so the percentage counts speech rather than
        // silence. For example, 60 % of 20000 trimmed samples keeps 12000.
        spoken::Audio part = spoken::Trimmed(Spoken(kScript, c.voice));
        ASSERT_FALSE(part.samples.empty());
        part.samples.resize(part.samples.size() * static_cast<std::size_t>(c.percent) / 100);
        const ScriptMatch said = Match(part, kScript);
        EXPECT_TRUE(said.SaysScript()) << said.goodness;
        EXPECT_GT(said.CoveragePercent(), 20.0);
        EXPECT_LT(said.CoveragePercent(), 75.0);
        // The script has nine words, from "Could" to "station".
        ASSERT_EQ(said.words.size(), 9u);
        EXPECT_TRUE(said.words.front().said);
        EXPECT_FALSE(ScriptMatch::WordMissed(said.words.front()));
        // The last word, "station", lies after the cut even at 60 %.
        EXPECT_TRUE(ScriptMatch::WordMissed(said.words.back()));
        EXPECT_EQ(said.words.back().text, "station");
    }
}

// A name the dictionary lacks is spelt by letter rules and never counted
// missing; the sentence around it still says the script.
TEST_F(ScriptMatcherTest, AWordOutsideTheDictionaryIsNotJudged)
{
    const std::string script = "Could you tell Zorbulon the way to the station?";
    const ScriptMatch said = Match(Spoken(script, "en-us+f2"), script);
    EXPECT_TRUE(said.SaysScript());
    const auto name = std::find_if(said.words.begin(), said.words.end(),
                                   [](const MatchedWord& w) { return w.text == "Zorbulon"; });
    ASSERT_NE(name, said.words.end());
    EXPECT_FALSE(name->inDictionary);
    EXPECT_FALSE(ScriptMatch::WordMissed(*name));
}

// The first request has a script of punctuation only, which yields no words; the second has a
// sample rate of 0. Each refusal must leave an error message.
TEST_F(ScriptMatcherTest, ABadRequestIsRefusedWithAMessage)
{
    const spoken::Audio speech = Spoken(kScript, "en-us");
    ScriptMatch result;
    EXPECT_FALSE(matcher->Match(speech.samples.data(), speech.samples.size(), speech.sampleRate,
                                "— !?", result));
    EXPECT_FALSE(matcher->Error().empty());
    EXPECT_FALSE(matcher->Match(speech.samples.data(), speech.samples.size(), 0, kScript, result));
    EXPECT_FALSE(matcher->Error().empty());
}

TEST(ScriptWordsTest, SplitsAtSpacesAndStripsPunctuation)
{
    struct Case {
        const char* script;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases = {
        {"Could you tell me?", {"Could", "you", "tell", "me"}},
        {"\"Don't,\" she said - 'twice'.", {"Don't", "she", "said", "twice"}},
        {"It costs 20 dollars — really!", {"It", "costs", "20", "dollars", "really"}},
        {"  ... !? ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptWords(c.script), c.words) << c.script;
}

TEST(ScriptMatcherModelTest, AMissingModelSaysSo)
{
    // A model path that does not exist leaves the matcher not ready, and the error names that
    // path.
    ScriptMatcher matcher("/nonexistent/model");
    EXPECT_FALSE(matcher.Ready());
    EXPECT_NE(matcher.Error().find("/nonexistent/model"), std::string::npos);
}

} // namespace
