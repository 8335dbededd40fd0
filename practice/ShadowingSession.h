#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ShadowComparison.h"

// What shadowing keeps between the learner's commands: the model of the
// attempt being recorded (the playback range when the recording started),
// the model's analysis (done once per recording and range), and the last
// attempt with its model, to be heard again. The capture device, the level
// meter, the display and the practice record stay with the caller.
class ShadowingSession
{
public:
    // An attempt may take 1.5 times the model and a second more.
    static constexpr double kLimitFactor = 1.5;
    static constexpr double kLimitExtraSeconds = 1.0;
    // Silence between the model and the attempt when both are played.
    static constexpr double kGapSeconds = 0.3;

    // The most samples an attempt at a model of `length` samples takes.
    static std::size_t CaptureLimit(int length, int rate);

    // A new attempt is being recorded at `model`: samples rangeStart ..
    // rangeStart + model.size() - 1 of the recording at `recordingPath`
    // (UTF-8), `rate` Hz.
    void Begin(std::vector<int16_t> model, int rate, int rangeStart,
               const std::string& recordingPath);
    // Analyses the model, unless the analysis of the same recording, range
    // and rate is kept from an earlier attempt.
    void AnalyseModel();
    const VoiceAnalysis& ModelVoice() const { return m_modelVoice; }

    // The attempt as recorded: analysed, compared with the model's analysis,
    // and kept with its model as the last attempt.
    ShadowScores Finish(std::vector<int16_t> attempt);

    int Rate() const { return m_rate; }
    int RangeStart() const { return m_rangeStart; }


    bool HasAttempt() const { return !m_lastAttempt.empty(); }
    // The last attempt to be played at LastRate(): after its model and
    // kGapSeconds of silence when `withModel`.
    std::vector<int16_t> PlaybackSamples(bool withModel) const;
    int LastRate() const { return m_lastRate; }

private:
    std::vector<int16_t> m_model;
    int m_rate = 0;
    int m_rangeStart = 0;
    std::string m_recordingPath;
    // The model analysed, and of which recording and range.
    VoiceAnalysis m_modelVoice;
    std::string m_modelPath;
    int m_modelStart = -1;
    int m_modelLength = 0;
    // The last attempt and its model.
    std::vector<int16_t> m_lastAttempt;
    std::vector<int16_t> m_lastModel;
    int m_lastRate = 0;
    ShadowComparison m_comparison{0};
};
