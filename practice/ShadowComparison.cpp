#include "ShadowComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "LevelEnvelope.h"
#include "PitchTracker.h"
#include "ScriptMatcher.h"
#include "SpeechCoverage.h"

#include <mutex>

namespace
{

constexpr double kSilentDbfs = -50.0;
constexpr std::size_t kShortestVoicedRun = 5;  // frames of 10 ms
constexpr std::size_t kLeastVoicedFrames = 20; // 0.2 s
constexpr double kLeastPitchSpread = 1.0;      // semitones, 10th to 90th percentile
constexpr double kConsonantSeconds = 0.15;     // speech kept around the voicing
constexpr double kPartialCoverage = 75.0;
constexpr double kSlowestSpeed = 1.7;
constexpr double kFastestSpeed = 0.55;
constexpr double kRhythmZeroSeconds = 0.15;
constexpr std::size_t kMinimumPairs = 10;
constexpr std::size_t kMatchReach = 5;
constexpr double kFinalSeconds = 0.1;
constexpr double kFinalSlackSemitones = 0.5;
constexpr double kFinalZeroSemitones = 2.5;
constexpr double kCorrelationWeight = 45.0;
constexpr double kFinalWeight = 55.0;
// The share of a final window's frames voiced on both sides that counts as
// full evidence of the final movement.
constexpr double kFullEvidence = 0.5;
constexpr double kFullMatchRatio = 0.75;
constexpr double kNoMatchRatio = 0.92;

const char* const kNoVoiceInAttempt =
    "録音に声が入っていません。マイクの接続と音量を確かめてください。";
const char* const kNoVoiceInModel = "お手本の範囲に声がありません。";
const char* const kNoPitchToCompare = "声の高さを比べられる有声音が足りません。";
const char* const kAnotherSentence =
    "お手本とは別の文に聞こえます。お手本を聞いて同じ文を言ってください。点数は付きません。";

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

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const std::size_t at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

// The loudest 10 ms of the samples, dB relative to 16-bit full scale.
double LoudestDbfs(const int16_t* samples, std::size_t count, int sampleRate)
{
    LevelEnvelope envelope(sampleRate);
    envelope.Add(samples, count);
    envelope.Finish();
    const auto& squares = envelope.MeanSquares();
    const double loudest =
        squares.empty() ? 0.0 : *std::max_element(squares.begin(), squares.end());
    return loudest > 0.0 ? 10.0 * std::log10(loudest / (32768.0 * 32768.0)) : -1000.0;
}

// The frames of voiced runs of at least kShortestVoicedRun frames.
std::vector<bool> LastingVoice(const std::vector<double>& pitchHz)
{
    std::vector<bool> lasting(pitchHz.size(), false);
    std::size_t start = 0;
    while (start < pitchHz.size()) {
        if (pitchHz[start] <= 0.0) {
            ++start;
            continue;
        }
        std::size_t end = start;
        while (end < pitchHz.size() && pitchHz[end] > 0.0)
            ++end;
        if (end - start >= kShortestVoicedRun)
            std::fill(lasting.begin() + static_cast<std::ptrdiff_t>(start),
                      lasting.begin() + static_cast<std::ptrdiff_t>(end), true);
        start = end;
    }
    return lasting;
}

// The root mean square of the timing error after the best straight line
// (model seconds): `t` model times, `u` the matched attempt times.
double TimingError(const std::vector<double>& t, const std::vector<double>& u)
{
    const std::size_t n = t.size();
    if (n < 2)
        return 0.0;
    double st = 0.0, su = 0.0, stt = 0.0, stu = 0.0;
    for (std::size_t a = 0; a < n; ++a) {
        st += t[a];
        su += u[a];
        stt += t[a] * t[a];
        stu += t[a] * u[a];
    }
    const double denominator = n * stt - st * st;
    if (!(denominator > 0.0))
        return 0.0;
    const double slope = (n * stu - st * su) / denominator;
    const double intercept = (su - slope * st) / n;
    if (!(slope > 0.0))
        return kRhythmZeroSeconds;
    double squares = 0.0;
    for (std::size_t a = 0; a < n; ++a) {
        const double error = (u[a] - intercept - slope * t[a]) / slope;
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

// The ranks of the values (ties take their mean rank): a correlation of ranks
// is not pulled by a few frames of a wrong octave.
std::vector<double> Ranks(const std::vector<double>& values)
{
    std::vector<std::size_t> order(values.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });
    std::vector<double> ranks(values.size());
    std::size_t start = 0;
    while (start < order.size()) {
        std::size_t end = start + 1;
        while (end < order.size() && values[order[end]] == values[order[start]])
            ++end;
        const double rank = (static_cast<double>(start) + static_cast<double>(end - 1)) / 2.0;
        for (std::size_t k = start; k < end; ++k)
            ranks[order[k]] = rank;
        start = end;
    }
    return ranks;
}

// The matched attempt frames, each the mean of those within kMatchReach model
// frames: the alignment moves in whole frames and jitters by a few where the
// voices differ; the pitch pairs should not.
std::vector<double> SmoothedMatch(const CoverageResult& coverage)
{
    std::vector<double> smoothed = coverage.attemptFrameOfModel;
    for (std::size_t j = coverage.first; j <= coverage.last; ++j) {
        double sum = 0.0;
        int count = 0;
        const std::size_t from =
            j >= coverage.first + kMatchReach ? j - kMatchReach : coverage.first;
        for (std::size_t k = from; k <= std::min(coverage.last, j + kMatchReach); ++k)
            if (coverage.attemptFrameOfModel[k] >= 0.0) {
                sum += coverage.attemptFrameOfModel[k];
                ++count;
            }
        if (count > 0 && coverage.attemptFrameOfModel[j] >= 0.0)
            smoothed[j] = sum / count;
    }
    return smoothed;
}

double Clamp01(double x)
{
    return std::clamp(x, 0.0, 1.0);
}

struct FinalAgreement {
    double agreement = 0.0; // 0 .. 1
    double weight = 0.0;    // 0 .. 1: how much voiced evidence it rests on
};

// How well the end of the attempt's line agrees with the model's, over the
// last stretch both voice: on the pairs (model time, model semitones x,
// attempt semitones y), each line taken from its own speaker's median, the
// gap g = y - x. Where the lines keep one shape g stays at its median all
// along; where one ends high (a question's rise) and the other low (a
// statement's fall) g leaves it at the end. The divergence is |median of g
// over the last kFinalSeconds - median of g over all pairs|; agreement is 1
// up to kFinalSlackSemitones of it and falls to 0 at kFinalZeroSemitones. A
// level rather than a movement: a movement read off a few frames against the
// ones before moves with every frame the alignment shifts on a steep fall.
// A short or missing final stretch leaves less evidence, and the weight falls
// with the pairs found there.
FinalAgreement CompareFinalLevel(const std::vector<double>& times, const std::vector<double>& x,
                                 const std::vector<double>& y, double hopSeconds)
{
    FinalAgreement result;
    if (times.empty() || hopSeconds <= 0.0)
        return result;
    const double end = times.back();
    std::vector<double> gaps, finalGaps;
    for (std::size_t i = 0; i < times.size(); ++i) {
        gaps.push_back(y[i] - x[i]);
        if (end - times[i] < kFinalSeconds - 1e-9)
            finalGaps.push_back(y[i] - x[i]);
    }
    const double divergence = std::fabs(Median(finalGaps) - Median(gaps));
    result.agreement = Clamp01(1.0 - (divergence - kFinalSlackSemitones) /
                                         (kFinalZeroSemitones - kFinalSlackSemitones));
    result.weight = Clamp01(static_cast<double>(finalGaps.size()) * hopSeconds /
                            (kFinalSeconds * kFullEvidence));
    return result;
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

std::string SecondsRange(double from, double to)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f-%.2f s", from, to);
    return text;
}

// What is missing of the model: the words outside the covered stretch, or
// the uncovered parts as times of the model recording.
std::vector<std::string> Missing(const VoiceAnalysis& model, const CoverageResult& coverage,
                                 const std::string& script)
{
    std::vector<std::string> missing;
    const double frames = static_cast<double>(coverage.modelFrames);
    if (coverage.modelFrames == 0)
        return missing;
    const double first = static_cast<double>(coverage.first) / frames;
    const double last = static_cast<double>(coverage.last + 1) / frames;
    if (!script.empty()) {
        for (const ScriptWord& word : SpreadScript(script)) {
            const double middle = (word.start + word.end) / 2.0;
            if (middle < first || middle > last)
                missing.push_back(word.text);
        }
        return missing;
    }
    const double start = model.SpeechStartSeconds();
    const double length = model.SpeechSeconds();
    // Gaps shorter than a syllable are the alignment's slack, not a part.
    constexpr double kShortestPart = 0.2;
    if (first * length >= kShortestPart)
        missing.push_back(SecondsRange(start, start + first * length));
    if ((1.0 - last) * length >= kShortestPart)
        missing.push_back(SecondsRange(start + last * length, start + length));
    return missing;
}

// What the attempt says of the script (ScriptMatcher.h). False when it cannot
// be judged so (no model installed, a rate under 16 kHz): the comparison of
// the two recordings decides then. One matcher serves every comparison of
// the process; its model is loaded the first time.
bool MatchScript(const VoiceAnalysis& attempt, const std::string& script, ScriptMatch& said)
{
    if (script.empty() || attempt.speechSamples.empty() || ScriptWords(script).empty())
        return false;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    static ScriptMatcher matcher;
    return matcher.Match(attempt.speechSamples.data(), attempt.speechSamples.size(),
                         attempt.sampleRate, script, said);
}

std::string JoinedWords(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

} // namespace

const char* VerdictName(ShadowVerdict verdict)
{
    switch (verdict) {
    case ShadowVerdict::Sentence:
        return "sentence";
    case ShadowVerdict::Partial:
        return "partial";
    case ShadowVerdict::Other:
        return "other";
    case ShadowVerdict::NoVoice:
        break;
    }
    return "no_voice";
}

const char* FigureMeanings()
{
    return "総合: イントネーションとリズムの平均に、言えた割合と一致の確かさを掛けたもの\n"
           "言えた割合: お手本の音声のうち、自分の録音が言えている部分\n"
           "イントネーション: 声の上げ下げ（特に文末の上がり・下がり）がお手本と合っているか\n"
           "リズム: 音の長さと間の取り方がお手本と合っているか（全体の速さは含まない）\n"
           "速さ: お手本に対する自分の話す時間の比（1 より大きいとゆっくり）\n"
           "声の高さ: お手本との声の高さの差（半音）。声の違いなので点数には入りません";
}

double VoiceAnalysis::SpeechSeconds() const
{
    return sampleRate > 0 ? static_cast<double>(speechEnd - speechStart) / sampleRate : 0.0;
}

double VoiceAnalysis::TimedSeconds() const
{
    return hasVoice ? voicedTo - voicedFrom + 2.0 * kConsonantSeconds : 0.0;
}

double VoiceAnalysis::SpeechStartSeconds() const
{
    return sampleRate > 0 ? static_cast<double>(speechStart) / sampleRate : 0.0;
}

std::string ShadowScores::Summary() const
{
    if (verdict == ShadowVerdict::NoVoice || verdict == ShadowVerdict::Other || !speedRatio)
        return message;
    std::string line = "シャドーイング: ";
    AppendNumber(line, "総合 ", overall, "%.0f");
    AppendNumber(line, "  イントネーション ", intonation, "%.0f");
    AppendNumber(line, "  リズム ", rhythm, "%.0f");
    AppendNumber(line, "  速さ ", speedRatio, "%.2f 倍");
    AppendNumber(line, "  声の高さ ", pitchOffsetSemitones, "%+.1f 半音");
    AppendNumber(line, "  言えた割合 ", coverage, "%.0f %%");
    if (!message.empty())
        line += "  " + message;
    return line;
}

std::string ShadowScores::Advice() const
{
    switch (verdict) {
    case ShadowVerdict::NoVoice:
        return "次は: マイクに向かって、お手本と同時に声を出してみましょう。";
    case ShadowVerdict::Other:
        return "次は: お手本を一度聞いてから、同じ文を言ってみましょう。";
    case ShadowVerdict::Partial:
        return missing.empty()
                   ? "次は: 文の最後まで言い切りましょう。"
                   : "次は: 抜けた部分（" + JoinedWords(missing) + "）まで言い切りましょう。";
    case ShadowVerdict::Sentence:
        break;
    }
    if (speedRatio && *speedRatio > 1.15)
        return "次は: お手本の速さに遅れないように、少し速く言ってみましょう。";
    if (speedRatio && *speedRatio < 0.87)
        return "次は: 急がずに、お手本の速さに合わせましょう。";
    if (intonation && rhythm && *intonation < *rhythm && *intonation < 80.0)
        return "次は: 声の上げ下げ、特に文末が上がるか下がるかをまねしましょう。";
    if (rhythm && *rhythm < 80.0)
        return "次は: 強く長く言う音と、短く弱く言う音の差をまねしましょう。";
    return "次は: この調子で、お手本を見ずに聞くだけで言えるようにしましょう。";
}

std::vector<double> ContourOnFrames(const VoiceAnalysis& model, const std::vector<double>& pitch,
                                    long long modelStart, int frames, int hop, int frameSize)
{
    std::vector<double> contour(static_cast<std::size_t>(std::max(0, frames)), 0.0);
    if (model.sampleRate <= 0 || model.pitchHopSeconds <= 0.0 || hop <= 0)
        return contour;
    for (int j = 0; j < frames; ++j) {
        const double centre = static_cast<double>(j) * hop + frameSize / 2.0 - modelStart;
        const long long i = std::llround(centre / model.sampleRate / model.pitchHopSeconds);
        if (i >= 0 && i < static_cast<long long>(pitch.size()))
            contour[static_cast<std::size_t>(j)] = pitch[static_cast<std::size_t>(i)];
    }
    return contour;
}

VoiceAnalysis ShadowComparison::Analyse(const int16_t* samples, std::size_t count, int sampleRate)
{
    VoiceAnalysis voice;
    voice.sampleRate = sampleRate;
    if (sampleRate <= 0 || count == 0)
        return voice;
    const PitchTrack track = TrackPitch(samples, count, sampleRate);
    voice.pitchHopSeconds = track.hopSeconds;
    voice.pitchHz = track.hz;
    if (LoudestDbfs(samples, count, sampleRate) < kSilentDbfs) {
        voice.pitchHz.assign(voice.pitchHz.size(), 0.0);
        return voice;
    }

    const std::vector<bool> lasting = LastingVoice(voice.pitchHz);
    std::vector<double> semitones;
    std::size_t first = lasting.size(), last = 0;
    for (std::size_t i = 0; i < lasting.size(); ++i) {
        if (!lasting[i])
            continue;
        semitones.push_back(Semitones(voice.pitchHz[i]));
        first = std::min(first, i);
        last = i;
    }
    if (semitones.size() < kLeastVoicedFrames ||
        Percentile(semitones, 0.9) - Percentile(semitones, 0.1) < kLeastPitchSpread)
        return voice;
    voice.hasVoice = true;
    voice.voicedFrom = voice.FrameTime(first);
    voice.voicedTo = voice.FrameTime(last);
    const double rate = sampleRate;
    // The speech may reach past either end of the recording: that part is
    // silence, so that a recording cut right at the speech compares with one
    // that goes on.
    voice.speechStart = std::llround((voice.voicedFrom - kConsonantSeconds) * rate);
    voice.speechEnd = std::llround((voice.voicedTo + kConsonantSeconds) * rate);
    SpectralFeatures features(sampleRate);
    const std::vector<int16_t> silence(4096, 0);
    for (long long at = voice.speechStart; at < voice.speechEnd;) {
        if (at < 0 || at >= static_cast<long long>(count)) {
            const long long until = at < 0 ? std::min(0LL, voice.speechEnd) : voice.speechEnd;
            const auto length = static_cast<std::size_t>(
                std::min<long long>(until - at, static_cast<long long>(silence.size())));
            features.Add(silence.data(), length);
            at += static_cast<long long>(length);
        } else {
            const long long until =
                std::min<long long>(voice.speechEnd, static_cast<long long>(count));
            features.Add(samples + at, static_cast<std::size_t>(until - at));
            at = until;
        }
    }
    features.Finish();
    const long long keptFrom = std::max(0LL, voice.speechStart);
    const long long keptTo = std::min(voice.speechEnd, static_cast<long long>(count));
    if (keptTo > keptFrom)
        voice.speechSamples.assign(samples + keptFrom, samples + keptTo);
    std::vector<bool> voiced(features.Features().Frames(), false);
    for (std::size_t k = 0; k < voiced.size(); ++k) {
        const double t =
            voice.SpeechStartSeconds() + static_cast<double>(k) * features.Features().hopSeconds;
        const std::size_t i = static_cast<std::size_t>(std::lround(t / voice.pitchHopSeconds));
        voiced[k] = i < voice.pitchHz.size() && voice.pitchHz[i] > 0.0;
    }
    voice.features = CoverageFeatures(features.Features(), voiced);
    return voice;
}

ShadowScores ShadowComparison::Compare(const VoiceAnalysis& model, const VoiceAnalysis& attempt,
                                       const std::string& script)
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

    const CoverageResult coverage = MatchCoverage(model.features, attempt.features);
    scores.matchRatio = coverage.ratio;
    // With a script, its words decide what was said; without one (or without
    // the acoustic model), the two recordings' match does.
    ScriptMatch said;
    const bool byScript = MatchScript(attempt, script, said);
    if (byScript ? !said.SaysScript() : coverage.IsAnotherSentence()) {
        scores.verdict = ShadowVerdict::Other;
        scores.coverage = 0.0;
        scores.message = kAnotherSentence;
        return scores;
    }
    if (byScript) {
        scores.coverage = said.CoveragePercent();
        for (const MatchedWord& word : said.words)
            if (ScriptMatch::WordMissed(word))
                scores.missing.push_back(word.text);
    } else {
        scores.coverage = coverage.CoveragePercent();
        scores.missing = Missing(model, coverage, script);
    }
    scores.verdict =
        *scores.coverage < kPartialCoverage ? ShadowVerdict::Partial : ShadowVerdict::Sentence;
    if (scores.verdict == ShadowVerdict::Partial)
        scores.message = scores.missing.empty()
                             ? "お手本の一部しか言えていません。"
                             : "言えていない部分: " + JoinedWords(scores.missing);

    // The covered stretch of the model, matched time by time.
    const double hop = model.features.hopSeconds;
    const double attemptHop = attempt.features.hopSeconds;
    std::vector<double> modelTimes, attemptTimes;
    for (std::size_t j = coverage.first; j <= coverage.last; ++j) {
        if (coverage.attemptFrameOfModel[j] < 0.0)
            continue;
        modelTimes.push_back(static_cast<double>(j) * hop);
        attemptTimes.push_back(coverage.attemptFrameOfModel[j] * attemptHop);
    }
    const double coveredSeconds = model.SpeechSeconds() *
                                  static_cast<double>(coverage.last - coverage.first + 1) /
                                  static_cast<double>(coverage.modelFrames);
    const double speed = attempt.SpeechSeconds() / coveredSeconds;
    // A match that needs the attempt to speak the stretch at a pace no
    // shadower keeps is a chance one: another sentence sharing a word or two.
    if (!byScript && (speed > kSlowestSpeed || speed < kFastestSpeed)) {
        ShadowScores other;
        other.ownPitchOnModel = std::move(scores.ownPitchOnModel);
        other.verdict = ShadowVerdict::Other;
        other.coverage = 0.0;
        other.matchRatio = coverage.ratio;
        other.message = kAnotherSentence;
        return other;
    }
    scores.speedRatio = speed;
    scores.rhythm =
        100.0 * Clamp01(1.0 - TimingError(modelTimes, attemptTimes) / kRhythmZeroSeconds);

    // The attempt's time (of its recording) matched to a model recording time.
    const std::vector<double> matched = SmoothedMatch(coverage);
    const auto matchedTime = [&](double modelTime) -> std::optional<double> {
        const double position = (modelTime - model.SpeechStartSeconds()) / hop;
        if (position < static_cast<double>(coverage.first) ||
            position > static_cast<double>(coverage.last))
            return std::nullopt;
        const std::size_t lower = static_cast<std::size_t>(position);
        const std::size_t upper = std::min(lower + 1, coverage.last);
        const double a = matched[lower];
        const double b = matched[upper];
        if (a < 0.0 || b < 0.0)
            return std::nullopt;
        const double fraction = position - static_cast<double>(lower);
        return attempt.SpeechStartSeconds() + (a + fraction * (b - a)) * attemptHop;
    };
    std::vector<double> modelVoiced, attemptVoiced;
    for (const double hz : model.pitchHz)
        if (hz > 0.0)
            modelVoiced.push_back(Semitones(hz));
    for (const double hz : attempt.pitchHz)
        if (hz > 0.0)
            attemptVoiced.push_back(Semitones(hz));
    const double modelMedian = Median(modelVoiced);
    const double attemptMedian = Median(attemptVoiced);
    std::vector<double> times, x, y, offsets;
    for (std::size_t i = 0; i < model.pitchHz.size(); ++i) {
        if (model.pitchHz[i] <= 0.0)
            continue;
        const std::optional<double> u = matchedTime(model.FrameTime(i));
        if (!u)
            continue;
        const long long j = std::llround(*u / attempt.pitchHopSeconds);
        if (j < 0 || j >= static_cast<long long>(attempt.pitchHz.size()))
            continue;
        const double hz = attempt.pitchHz[static_cast<std::size_t>(j)];
        if (hz <= 0.0)
            continue;
        scores.ownPitchOnModel[i] = hz;
        times.push_back(model.FrameTime(i));
        x.push_back(Semitones(model.pitchHz[i]) - modelMedian);
        y.push_back(Semitones(hz) - attemptMedian);
        offsets.push_back(Semitones(hz) - Semitones(model.pitchHz[i]));
    }
    if (!offsets.empty())
        scores.pitchOffsetSemitones = Median(offsets);
    if (const auto r = Correlation(Ranks(x), Ranks(y))) {
        scores.intonation = 100.0 * Clamp01(*r);
        if (scores.verdict == ShadowVerdict::Sentence) {
            const FinalAgreement end = CompareFinalLevel(times, x, y, model.pitchHopSeconds);
            scores.intonation =
                kCorrelationWeight * Clamp01(*r) +
                kFinalWeight * (end.weight * end.agreement + (1.0 - end.weight) * Clamp01(*r));
        }
    }
    if (!scores.intonation) {
        scores.message = kNoPitchToCompare;
        return scores;
    }
    const double match =
        byScript ? 1.0
                 : Clamp01((kNoMatchRatio - coverage.ratio) / (kNoMatchRatio - kFullMatchRatio));
    scores.overall = (*scores.intonation + *scores.rhythm) / 2.0 * *scores.coverage / 100.0 * match;
    return scores;
}

ShadowScores ShadowComparison::Compare(const std::vector<int16_t>& model,
                                       const std::vector<int16_t>& attempt, int sampleRate)
{
    const VoiceAnalysis modelVoice = Analyse(model.data(), model.size(), sampleRate);
    const VoiceAnalysis attemptVoice = Analyse(attempt.data(), attempt.size(), sampleRate);
    return Compare(modelVoice, attemptVoice);
}
