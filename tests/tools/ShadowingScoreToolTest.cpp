// quillaby-score shadowing, run as a program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "JsonText.h"
#include "ShadowComparison.h"
#include "SpokenAudio.h"
#include "TempFolder.h"
#include "ToolRun.h"

namespace
{

class ShadowingScoreTool : public testing::Test
{
protected:
    void SetUp() override
    {
        // The model is speech for kScript in the espeak-ng voice "en-us+f3", so the --script
        // option can be checked against what is actually said.
        m_model = spoken::Speak(kScript, "en-us+f3");
        ASSERT_FALSE(m_model.samples.empty()) << "espeak-ng did not speak";
        ASSERT_TRUE(spoken::WriteWav(m_folder / "model.wav", m_model));
        // 22,050 zero samples at the model's rate, used as an attempt in which no voice is ever
        // heard.
        ASSERT_TRUE(spoken::WriteWav(m_folder / "silence.wav",
                                     {m_model.sampleRate, std::vector<int16_t>(22050, 0)}));
        // A file with a .wav name that holds text, so it can only fail when read as audio.
        std::ofstream(m_folder / "text.wav") << "not a recording";
    }
    std::string Path(const char* name) const { return m_folder / name; }
    ToolRun RunScore(const std::vector<std::string>& arguments) const
    {
        // The logs are written into m_folder itself, next to the recordings.
        return RunTool(QUILLABY_SCORE, arguments, m_folder);
    }

    static constexpr const char* kScript = "Really? You went to the museum without me?";
    spoken::Audio m_model;
    TempFolder m_folder{"quillaby-score-shadowing"};
};

TEST_F(ShadowingScoreTool, BadUsageAndUnreadableFiles)
{
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
    };
    // Usage errors exit with 2 and unreadable recordings exit with 1. In every case stdout stays
    // empty, so a failed run never passes for a result.
    const std::vector<Case> cases = {
        {"no recordings", {"shadowing"}, 2},
        {"one recording", {"shadowing", Path("model.wav")}, 2},
        {"three recordings",
         {"shadowing", Path("model.wav"), Path("model.wav"), Path("model.wav")},
         2},
        {"an unknown option", {"shadowing", Path("model.wav"), Path("model.wav"), "--fast"}, 2},
        {"a script without text",
         {"shadowing", Path("model.wav"), Path("model.wav"), "--script"},
         2},
        {"a missing file", {"shadowing", Path("model.wav"), Path("nowhere.wav")}, 1},
        {"a text file", {"shadowing", Path("text.wav"), Path("model.wav")}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = RunScore(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST_F(ShadowingScoreTool, PrintsTheWindowsFiguresAndBothContours)
{
    // The model scored against itself, so coverage, intonation and rhythm must be 100 and the
    // speed ratio 1.
    const ToolRun same = RunScore(
        {"shadowing", Path("model.wav"), Path("model.wav"), "--script", kScript, "--contours"});
    ASSERT_EQ(same.status, 0);
    // The same code as the window: the library's figures for these samples.
    ShadowComparison comparison;
    // The expected overall score comes from the same analysis of the same samples, so the test
    // compares against the library and not a fixed number.
    const VoiceAnalysis voice =
        comparison.Analyse(m_model.samples.data(), m_model.samples.size(), m_model.sampleRate);
    const ShadowScores scores = ShadowComparison::Compare(voice, voice, kScript);
    // rfind with position 0 can only match at the start, so this is a starts-with check. overall
    // is rounded to one decimal: 87.46 → 874.6 → 875 → 87.5.
    EXPECT_EQ(
        same.out.rfind("{\"verdict\": \"sentence\", \"coverage\": 100, \"missing\": [], "
                       "\"overall\": " +
                           JsonNumber(std::round(scores.overall.value_or(-1.0) * 10.0) / 10.0) +
                           ", \"intonation\": 100, \"rhythm\": 100, \"speed_ratio\": 1, "
                           "\"pitch_offset_semitones\": 0, \"model_pitch\": [[0.000,",
                       0),
        0u)
        << same.out;
    // Each contour has a pair per 10 ms frame, voiced ones with their Hz.
    const std::size_t attemptAt = same.out.find("\"attempt_pitch\": [[0.000,");
    ASSERT_NE(attemptAt, std::string::npos);
    const std::string modelPart = same.out.substr(0, attemptAt);
    // The model part holds one '[' from "missing": [], one for model_pitch's outer array, and one
    // per frame, hence size + 2. The attempt part has its outer array and one per frame, hence
    // size + 1.
    EXPECT_EQ(std::count(modelPart.begin(), modelPart.end(), '['), voice.pitchHz.size() + 2);
    const std::string attemptPart = same.out.substr(attemptAt);
    EXPECT_EQ(std::count(attemptPart.begin(), attemptPart.end(), '['), voice.pitchHz.size() + 1);
    // The second frame starts at 0.010 s, one 10 ms step after the first.
    EXPECT_NE(modelPart.find("[0.010,"), std::string::npos);
    EXPECT_EQ(same.out.back(), '\n');

    const ToolRun silent = RunScore({"shadowing", Path("model.wav"), Path("silence.wav")});
    ASSERT_EQ(silent.status, 0);
    // With no voice in the attempt, every figure is null, and the contours are absent because
    // --contours was not given.
    EXPECT_EQ(silent.out, "{\"verdict\": \"no_voice\", \"coverage\": null, \"missing\": [], "
                          "\"overall\": null, \"intonation\": null, \"rhythm\": null, "
                          "\"speed_ratio\": null, \"pitch_offset_semitones\": null}\n");
}

} // namespace
