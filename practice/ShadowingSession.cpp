/*
 * Holds one shadowing model from Begin to Finish. Begin stores the samples and where they came
 * from. AnalyseModel re-analyses only when the recording, range start, length or rate has changed.
 * Finish analyses the attempt, compares it without a script against whatever model analysis is
 * stored, and keeps both for playback, so AnalyseModel has to run first.
 */
#include "ShadowingSession.h"

#include <cmath>
#include <utility>

std::size_t ShadowingSession::CaptureLimit(int length, int rate)
{
    // For example, a 2 s model at 16000 Hz (32000 samples) allows 1.5 × 32000 + 16000 = 64000
    // samples.
    return static_cast<std::size_t>(kLimitFactor * length + kLimitExtraSeconds * rate);
}

void ShadowingSession::Begin(std::vector<int16_t> model, int rate, int rangeStart,
                             const std::string& recordingPath)
{
    m_model = std::move(model);
    m_rate = rate;
    m_rangeStart = rangeStart;
    m_recordingPath = recordingPath;
}

void ShadowingSession::AnalyseModel()
{
    const int length = static_cast<int>(m_model.size());
    if (m_modelPath == m_recordingPath && m_modelStart == m_rangeStart && m_modelLength == length &&
        m_modelVoice.sampleRate == m_rate)
        return;
    m_modelVoice = m_comparison.Analyse(m_model.data(), m_model.size(), m_rate);
    m_modelPath = m_recordingPath;
    m_modelStart = m_rangeStart;
    m_modelLength = length;
}

ShadowScores ShadowingSession::Finish(std::vector<int16_t> attempt)
{
    const VoiceAnalysis attemptVoice = m_comparison.Analyse(attempt.data(), attempt.size(), m_rate);
    ShadowScores scores = ShadowComparison::Compare(m_modelVoice, attemptVoice);
    Keep(std::move(attempt));
    return scores;
}

void ShadowingSession::Keep(std::vector<int16_t> attempt)
{
    m_lastAttempt = std::move(attempt);
    m_lastModel = m_model;
    m_lastRate = m_rate;
}

std::vector<int16_t> ShadowingSession::PlaybackSamples(bool withModel) const
{
    std::vector<int16_t> sound;
    if (withModel) {
        sound = m_lastModel;
        // The zeros appended after the model count kGapSeconds at the last attempt's rate, not the
        // current one.
        sound.resize(sound.size() + static_cast<std::size_t>(kGapSeconds * m_lastRate), 0);
    }
    sound.insert(sound.end(), m_lastAttempt.begin(), m_lastAttempt.end());
    return sound;
}
