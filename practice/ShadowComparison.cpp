#include "ShadowComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AnalysisParameters.h"
#include "HarmonicSieve.h"
#include "LevelEnvelope.h"
#include "PhraseFinder.h"
#include "PitchRefiner.h"
#include "PitchTracks.h"
#include "SpanAnalysis.h"
#include "TimeWarp.h"

namespace
{

constexpr double kSilentDbfs = -50.0;
// The engine's power track runs from -160 dB (0) to the loudest frame (1):
// frames within 30 dB of the loudest.
constexpr double kLoudPowerTrack = (160.0 - 30.0) / 160.0;
constexpr double kVoicedShare = 2.0;
constexpr double kRhythmZeroSeconds = 0.15;
constexpr std::size_t kMinimumPairs = 10;
constexpr double kReachSemitones = 10.0;
constexpr std::size_t kSmoothReach = 2;
constexpr std::size_t kShortestRun = 4;

const char* const kNoVoiceInAttempt =
    "録音に声が入っていません。マイクの接続と音量を確かめてください。";
const char* const kNoVoiceInModel = "お手本の範囲に声がありません。";
const char* const kNoPitchToCompare = "声の高さを比べられる有声音が足りません。";

double Semitones(double hz)
{
    return 12.0 * std::log2(hz / 100.0);
}

double Median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Semitones of every voiced frame.
std::vector<double> VoicedSemitones(const std::vector<double>& pitchHz)
{
    std::vector<double> voiced;
    for (const double hz : pitchHz)
        if (hz > 0.0)
            voiced.push_back(Semitones(hz));
    return voiced;
}

// Frames far from the recording's median pitch are octave errors the local
// folding missed (several in a row): they are folded towards the median, and
// dropped when that does not bring them within reach (a third harmonic).
void FoldTowardsMedian(std::vector<double>& pitchHz)
{
    const std::vector<double> voiced = VoicedSemitones(pitchHz);
    if (voiced.empty())
        return;
    const double median = Median(voiced);
    for (double& hz : pitchHz) {
        if (hz <= 0.0)
            continue;
        const double octaves = std::round((Semitones(hz) - median) / 12.0);
        if (std::fabs(Semitones(hz) - median) > kReachSemitones)
            hz *= std::exp2(-octaves);
        if (std::fabs(Semitones(hz) - median) > kReachSemitones)
            hz = 0.0;
    }
}

// Each voiced frame takes the median of the voiced frames within two frames
// of it: a short run of wrong harmonics (at a voicing edge, in a creak) moves
// no contour, a real glide stays.
void SmoothContour(std::vector<double>& pitchHz)
{
    const std::vector<double> original = pitchHz;
    const std::size_t count = original.size();
    std::vector<double> around;
    for (std::size_t i = 0; i < count; ++i) {
        if (original[i] <= 0.0)
            continue;
        around.clear();
        for (std::size_t j = i >= kSmoothReach ? i - kSmoothReach : 0;
             j <= std::min(count - 1, i + kSmoothReach); ++j)
            if (original[j] > 0.0)
                around.push_back(original[j]);
        pitchHz[i] = Median(around);
    }
}

// The first and last frame of each voiced run are dropped: their window lies
// partly over the consonant next to them, whose noise misleads the sieve.
// What is left of a run shorter than kShortestRun frames goes too: too short
// for a contour, and mostly wrong harmonics.
void DropRunEdges(std::vector<double>& pitchHz)
{
    const std::size_t count = pitchHz.size();
    std::size_t start = 0;
    while (start < count) {
        if (pitchHz[start] <= 0.0) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < count && pitchHz[end] > 0.0)
            ++end;
        const bool keep = end - start >= kShortestRun + 2;
        for (std::size_t i = start; i < end; ++i)
            if (!keep || i == start || i + 1 == end)
                pitchHz[i] = 0.0;
        start = end;
    }
}

// The loudest 10 ms of the samples, dB relative to 16-bit full scale.
double LoudestDbfs(const LevelEnvelope& envelope)
{
    const auto& squares = envelope.MeanSquares();
    const double loudest =
        squares.empty() ? 0.0 : *std::max_element(squares.begin(), squares.end());
    return loudest > 0.0 ? 10.0 * std::log10(loudest / (32768.0 * 32768.0)) : -1000.0;
}

// u(t) of the warping path: for each model feature frame, the mean attempt
// frame it is matched with, in seconds.
std::vector<double> MatchedTimes(const std::vector<WarpStep>& path, std::size_t modelFrames,
                                 double hopSeconds)
{
    std::vector<double> sum(modelFrames, 0.0);
    std::vector<int> count(modelFrames, 0);
    for (const WarpStep& step : path) {
        sum[step.a] += static_cast<double>(step.b);
        ++count[step.a];
    }
    for (std::size_t a = 0; a < modelFrames; ++a)
        sum[a] = count[a] > 0 ? sum[a] / count[a] * hopSeconds : 0.0;
    return sum;
}

// u at model time t, interpolated between the feature frames.
double TimeAt(const std::vector<double>& matched, double hopSeconds, double t)
{
    const double position = std::clamp(t / hopSeconds, 0.0, matched.size() - 1.0);
    const std::size_t lower = static_cast<std::size_t>(position);
    const std::size_t upper = std::min(lower + 1, matched.size() - 1);
    const double fraction = position - lower;
    return matched[lower] + fraction * (matched[upper] - matched[lower]);
}

// Root mean square of the timing error after the best straight line (model
// seconds); the line's slope factors out the overall speed.
double TimingError(const std::vector<double>& matched, double hopSeconds)
{
    const std::size_t n = matched.size();
    if (n < 2)
        return 0.0;
    double st = 0.0, su = 0.0, stt = 0.0, stu = 0.0;
    for (std::size_t a = 0; a < n; ++a) {
        const double t = a * hopSeconds;
        st += t;
        su += matched[a];
        stt += t * t;
        stu += t * matched[a];
    }
    const double denominator = n * stt - st * st;
    const double slope = (n * stu - st * su) / denominator;
    const double intercept = (su - slope * st) / n;
    if (!(slope > 0.0))
        return kRhythmZeroSeconds;
    double squares = 0.0;
    for (std::size_t a = 0; a < n; ++a) {
        const double error = (matched[a] - intercept - slope * a * hopSeconds) / slope;
        squares += error * error;
    }
    return std::sqrt(squares / n);
}

std::optional<double> Correlation(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = x.size();
    if (n < kMinimumPairs)
        return std::nullopt;
    double mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        sxy += (x[i] - mx) * (y[i] - my);
        sxx += (x[i] - mx) * (x[i] - mx);
        syy += (y[i] - my) * (y[i] - my);
    }
    if (sxx <= 0.0 || syy <= 0.0)
        return std::nullopt;
    return std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
}

double Score(double fraction)
{
    return 100.0 * std::clamp(fraction, 0.0, 1.0);
}

void AppendNumber(std::string& line, const char* label, const std::optional<double>& value,
                  const char* format)
{
    char text[64];
    if (value)
        std::snprintf(text, sizeof text, format, *value);
    else
        std::snprintf(text, sizeof text, "%s", "—");
    line += label;
    line += text;
}

} // namespace

double VoiceAnalysis::SpeechSeconds() const
{
    return sampleRate > 0 ? static_cast<double>(speechEnd - speechStart) / sampleRate : 0.0;
}

double VoiceAnalysis::FrameCentre(std::size_t i) const
{
    return sampleRate > 0 ? (static_cast<double>(i) * hop + frameSize / 2.0) / sampleRate : 0.0;
}

std::string ShadowScores::Summary() const
{
    if (!speedRatio)
        return message;
    std::string line = "シャドーイング: ";
    AppendNumber(line, "総合 ", overall, "%.0f");
    AppendNumber(line, "  イントネーション ", intonation, "%.0f");
    AppendNumber(line, "  リズム ", rhythm, "%.0f");
    AppendNumber(line, "  速さ ", speedRatio, "%.2f 倍");
    AppendNumber(line, "  声の高さ ", pitchOffsetSemitones, "%+.1f 半音");
    if (!message.empty())
        line += "  " + message;
    return line;
}

VoiceAnalysis ShadowComparison::Analyse(const int16_t* samples, std::size_t count, int sampleRate)
{
    VoiceAnalysis voice;
    voice.sampleRate = sampleRate;
    voice.frameSize = FrameSizeFor(sampleRate);
    voice.hop = kFrameInterval;
    if (sampleRate <= 0 || count == 0)
        return voice;

    LevelEnvelope envelope(sampleRate);
    envelope.Add(samples, count);
    envelope.Finish();
    if (LoudestDbfs(envelope) < kSilentDbfs)
        return voice;
    const std::vector<SampleRange> phrases = FindPhrases(envelope, static_cast<long long>(count));
    if (phrases.empty())
        return voice;
    voice.speechStart = phrases.front().start;
    voice.speechEnd = std::min<long long>(phrases.back().end, static_cast<long long>(count));
    const int16_t* speech = samples + voice.speechStart;
    const int length = static_cast<int>(voice.speechEnd - voice.speechStart);

    SpectralFeatures features(sampleRate);
    features.Add(speech, static_cast<std::size_t>(length));
    features.Finish();
    voice.features = features.TakeFeatures();
    NormaliseFeatures(voice.features);

    const int frames = FrameCountFor(length, voice.frameSize);
    if (m_memory.Allocate(voice.frameSize, length, voice.hop, frames) != 0)
        return voice; // shorter than one frame: no pitch
    std::copy_n(speech, m_memory.m_spanSamples.size(), m_memory.m_spanSamples.begin());
    AnalyseSpan(m_memory, kLessonNoiseParameter, nullptr, nullptr, m_threads);
    FinishSpanAnalysis(m_memory, m_threads);
    ComputeTracks(m_memory, sampleRate, m_threads);
    const int bins = m_memory.m_ssftSize / 2;
    const double binHz = static_cast<double>(sampleRate) / m_memory.m_ssftSize;
    // Voiced: loud enough and gathered on the harmonics of the sieve's pitch.
    std::vector<double> loud(static_cast<std::size_t>(frames), 0.0);
    for (int i = 0; i < frames; ++i)
        loud[i] = m_memory.m_powerTrack[i] >= kLoudPowerTrack ? 1.0 : 0.0;
    std::vector<double> coarse =
        SievePitch(m_memory.m_powerDbMap.data(), frames, bins, loud.data(), binHz);
    const std::vector<double> share =
        HarmonicShare(m_memory.m_powerDbMap.data(), frames, bins, coarse, binHz);
    for (int i = 0; i < frames; ++i)
        if (share[i] < kVoicedShare)
            coarse[i] = 0.0;
    voice.pitchHz = RefinePitch(m_memory.m_powerDbMap.data(), frames, bins, coarse.data(), binHz);
    DropRunEdges(voice.pitchHz);
    FoldTowardsMedian(voice.pitchHz);
    SmoothContour(voice.pitchHz);
    return voice;
}

ShadowScores ShadowComparison::Compare(const VoiceAnalysis& model, const VoiceAnalysis& attempt)
{
    ShadowScores scores;
    scores.ownPitchOnModel.assign(model.pitchHz.size(), 0.0);
    if (!attempt.HasSpeech() || attempt.features.Frames() == 0) {
        scores.message = kNoVoiceInAttempt;
        return scores;
    }
    if (!model.HasSpeech() || model.features.Frames() == 0) {
        scores.message = kNoVoiceInModel;
        return scores;
    }
    scores.speedRatio = attempt.SpeechSeconds() / model.SpeechSeconds();

    const std::vector<WarpStep> path = WarpPath(model.features, attempt.features);
    const double hopSeconds = model.features.hopSeconds;
    const std::vector<double> matched =
        MatchedTimes(path, model.features.Frames(), attempt.features.hopSeconds);
    scores.rhythm = Score(1.0 - TimingError(matched, hopSeconds) / kRhythmZeroSeconds);

    const std::vector<double> modelVoiced = VoicedSemitones(model.pitchHz);
    const std::vector<double> attemptVoiced = VoicedSemitones(attempt.pitchHz);
    if (!modelVoiced.empty() && !attemptVoiced.empty()) {
        const double modelMedian = Median(modelVoiced);
        const double attemptMedian = Median(attemptVoiced);
        std::vector<double> x, y, offsets;
        for (std::size_t i = 0; i < model.pitchHz.size(); ++i) {
            if (model.pitchHz[i] <= 0.0)
                continue;
            const double u = TimeAt(matched, hopSeconds, model.FrameCentre(i));
            const double frame = (u * attempt.sampleRate - attempt.frameSize / 2.0) / attempt.hop;
            const long long j = std::llround(frame);
            if (j < 0 || j >= static_cast<long long>(attempt.pitchHz.size()))
                continue;
            const double hz = attempt.pitchHz[static_cast<std::size_t>(j)];
            if (hz <= 0.0)
                continue;
            scores.ownPitchOnModel[i] = hz;
            x.push_back(Semitones(model.pitchHz[i]) - modelMedian);
            y.push_back(Semitones(hz) - attemptMedian);
            offsets.push_back(Semitones(hz) - Semitones(model.pitchHz[i]));
        }
        if (!offsets.empty())
            scores.pitchOffsetSemitones = Median(offsets);
        if (const auto r = Correlation(x, y))
            scores.intonation = Score(*r);
    }
    if (!scores.intonation)
        scores.message = kNoPitchToCompare;
    if (scores.intonation && scores.rhythm)
        scores.overall = (*scores.intonation + *scores.rhythm) / 2.0;
    return scores;
}

ShadowScores ShadowComparison::Compare(const std::vector<int16_t>& model,
                                       const std::vector<int16_t>& attempt, int sampleRate)
{
    const VoiceAnalysis modelVoice = Analyse(model.data(), model.size(), sampleRate);
    const VoiceAnalysis attemptVoice = Analyse(attempt.data(), attempt.size(), sampleRate);
    return Compare(modelVoice, attemptVoice);
}
