/*
 * Places each sentence of a transcript in a recording by synthesising the transcript as model
 * speech and warping the model's features onto the recording's. ModelSpeech takes the synthesised
 * samples sentence by sentence, noting where each sentence, its loud part and its words lie in
 * model samples, and writes features to a file as they are made. After WarpPath, a PathIndex and
 * two FrameClocks carry model samples to recording samples; CutFinder picks each cut between
 * sentences at a nearby pause and BoundaryLevel judges how loud the recording is there. A last
 * pass compares each sentence's stretch with the median and marks doubtful placements as not
 * found.
 */
#include "TranscriptAligner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "PhraseFinder.h"

namespace
{

// A model sample at least this loud (16-bit units) is speech.
constexpr int kModelSpeechLevel = 400;

// One sentence of the model speech, in model samples.
struct ModelSentence {
    // Positions count model samples from the start of the whole model stream; firstLoud and
    // lastLoud stay -1 when no sample of the sentence reaches kModelSpeechLevel.
    long long start = 0;
    long long firstLoud = -1;
    long long lastLoud = -1;
    long long end = 0;
    std::vector<WordMark> words; // samples of the model
};

// Collects the model speech: its features (in a temporary file, as they are
// made), where each sentence lies in it and where its words begin. The
// samples themselves are not kept.
class ModelSpeech : public SpeechSink
{
public:
    ModelSpeech(int rate, const FeatureOptions& options, const std::string& scratchFolder,
                const AlignProgress& progress)
        : m_features(rate, options), m_file(scratchFolder), m_progress(progress)
    {
    }

    // Must come before the sentence's Samples and Word calls, which write into the last sentence;
    // Silence touches no sentence, so the leading gap may come first.
    void BeginSentence()
    {
        m_sentences.emplace_back();
        m_sentences.back().start = m_total;
    }
    void EndSentence() { m_sentences.back().end = m_total; }
    void Silence(long long count)
    {
        // The gap is fed as real zero samples, so it has feature frames like speech and m_total
        // counts it, keeping sentence positions in step with the features.
        const std::vector<int16_t> zeros(static_cast<std::size_t>(count), 0);
        m_features.Add(zeros.data(), zeros.size());
        m_total += count;
        Store(false);
    }

    void Samples(const int16_t* samples, std::size_t count) override
    {
        ModelSentence& sentence = m_sentences.back();
        for (std::size_t i = 0; i < count; ++i) {
            // The magnitude is compared, so with the level at 400 a sample of -512 counts as loud.
            if (std::abs(samples[i]) >= kModelSpeechLevel) {
                const long long at = m_total + static_cast<long long>(i);
                if (sentence.firstLoud < 0)
                    sentence.firstLoud = at;
                sentence.lastLoud = at;
            }
        }
        m_features.Add(samples, count);
        m_total += static_cast<long long>(count);
        // Features are stored after each batch as they are made; Finish passes true for the
        // remainder.
        Store(false);
    }
    void Word(std::size_t byteOffset, long long sample) override
    {
        ModelSentence& sentence = m_sentences.back();
        // `sample` counts from the sentence's start; adding start makes it a position in the whole
        // model stream.
        sentence.words.push_back({byteOffset, sentence.start + sample});
    }
    // The progress callback is asked again (with the fraction last given)
    // every 0.1 s of the clock, whatever the length of a sentence.
    void SetFraction(double fraction) { m_fraction = fraction; }
    bool Cancelled() override
    {
        // m_lastAsked starts at the clock's epoch, so the first call asks; within 100 ms of the
        // last ask the previous answer is returned unchanged.
        const auto now = std::chrono::steady_clock::now();
        if (now - m_lastAsked < std::chrono::milliseconds(100))
            return m_stopped;
        m_lastAsked = now;
        m_stopped = !m_progress(m_fraction);
        return m_stopped;
    }
    bool Stopped() const { return m_stopped; }

    std::vector<ModelSentence>& Sentences() { return m_sentences; }
    // The features, complete and normalised, once the speech has ended.
    const FeatureFile& Finish()
    {
        // The feature maker is finished first so its last frames exist, then everything left is
        // stored, then the file is normalised.
        m_features.Finish();
        Store(true);
        m_file.Normalise();
        return m_file;
    }

private:
    // A write that fails shows in m_file.Failed().
    void Store(bool all) { m_file.Store(m_features, all); }

    SpectralFeatures m_features;
    FeatureFile m_file;
    const AlignProgress& m_progress;
    double m_fraction = 0.0;
    std::chrono::steady_clock::time_point m_lastAsked{};
    bool m_stopped = false;
    std::vector<ModelSentence> m_sentences;
    long long m_total = 0;
};

// How loud a recording is where a sentence boundary was carried: the
// quietest 30 ms near a sample, in dB above the recording's quiet frames
// (its 10th percentile), and the limit a quiet boundary stays within.
class BoundaryLevel
{
public:
    BoundaryLevel(const LevelEnvelope& envelope, const AlignOptions& options)
        : m_levels(envelope.MeanSquares()), m_frame(envelope.FrameLength()),
          m_reach(std::llround(options.boundaryReachSeconds * envelope.SampleRate()))
    {
        // A copy is reordered, so m_levels keeps its order. With 1000 frames the quiet level is
        // the element at index 100 and the loud one at 950. An empty envelope leaves m_quiet at
        // kSilence and m_limit at 0.
        std::vector<double> sorted(m_levels);
        if (sorted.empty())
            return;
        const auto tenth = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 10);
        std::nth_element(sorted.begin(), tenth, sorted.end());
        m_quiet = std::max(*tenth, kSilence);
        const auto loudest = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() * 95 / 100);
        std::nth_element(sorted.begin(), loudest, sorted.end());
        const double range = Decibels(*loudest);
        // The limit is the smaller of a fixed rise and a share of the range: loud frames 40 dB
        // above the quiet ones with a share of 0.25 give 10 dB, unless maxBoundaryRiseDb is lower.
        m_limit = std::min(options.maxBoundaryRiseDb, options.maxBoundaryRiseShare * range);
    }

    double RiseAt(long long sample) const
    {
        // Fewer than three frames give no three-frame window, and the rise is 0 dB.
        if (m_levels.size() < 3)
            return 0.0;
        const long long lastStart = static_cast<long long>(m_levels.size()) - 3;
        // Frames within m_reach samples of `sample` are searched, clamped so that f, f+1 and f+2
        // stay inside the levels. With 160-sample frames and a reach of 1600, sample 8000 searches
        // frames 40 to 60.
        const long long first = std::clamp((sample - m_reach) / m_frame, 0LL, lastStart);
        const long long last = std::clamp((sample + m_reach) / m_frame, 0LL, lastStart);
        double quietest = std::numeric_limits<double>::max();
        for (long long f = first; f <= last; ++f) {
            const auto i = static_cast<std::size_t>(f);
            quietest = std::min(quietest, (m_levels[i] + m_levels[i + 1] + m_levels[i + 2]) / 3);
        }
        // The mean of three mean squares is the mean square over those frames; 0 dB means as quiet
        // as the 10th percentile.
        return Decibels(quietest);
    }
    bool Quiet(double riseDb) const { return riseDb <= m_limit; }

private:
    static constexpr double kSilence = 1e-12;
    double Decibels(double meanSquare) const
    {
        return 10.0 * std::log10(std::max(meanSquare, kSilence) / m_quiet);
    }

    const std::vector<double>& m_levels;
    long long m_frame;
    long long m_reach;
    double m_quiet = kSilence;
    double m_limit = 0.0;
};

// Converts between samples and feature frames of one recording: a frame
// stands for the middle of its window.
struct FrameClock {
    int rate;
    double hop;
    int window;
    std::size_t frames;

    long long SampleOf(std::size_t frame) const
    {
        // With rate 16000, hop 0.01 s and window 400, frame 10 lies at 10 × 160 + 200 = 1800, and
        // FrameOf(1800) gives (1800 − 200) / 160 = 10 back.
        return std::llround(static_cast<double>(frame) * hop * rate) + window / 2;
    }
    std::size_t FrameOf(long long sample) const
    {
        // Rounded to the nearest frame and clamped to the last one; frames is nonzero here because
        // AlignTranscript returns early when either side has no frame.
        const double f = std::round((sample - window / 2) / (hop * rate));
        return static_cast<std::size_t>(std::clamp(f, 0.0, static_cast<double>(frames - 1)));
    }
};

// For each frame of the model, the first and the last frame of the
// recording the path matches with it.
struct PathIndex {
    std::vector<std::size_t> first;
    std::vector<std::size_t> last;

    PathIndex(const std::vector<WarpStep>& path, std::size_t modelFrames)
        : first(modelFrames, std::numeric_limits<std::size_t>::max()), last(modelFrames, 0)
    {
        for (const WarpStep& step : path) {
            first[step.b] = std::min(first[step.b], step.a);
            last[step.b] = std::max(last[step.b], step.a);
        }
    }
};

// Chooses where the recording is cut between two sentences.
class CutFinder
{
public:
    CutFinder(const LevelEnvelope& envelope, double searchSeconds)
        : m_envelope(envelope), m_frame(envelope.FrameLength()),
          m_search(std::llround(searchSeconds * envelope.SampleRate())),
          m_pauses(FindPauses(envelope))
    {
    }

    // The middle of the pause nearest `estimate` (within the search reach)
    // that lies after `after`; else the middle of the quietest 20 ms near
    // the estimate, with `placed` false.
    long long Cut(long long estimate, long long after, bool& placed) const
    {
        long long best = -1;
        // Starting one past the reach takes a pause only when its nearest edge lies within
        // m_search samples of the estimate; an estimate inside a pause has distance 0, and on
        // equal distances the earlier pause wins.
        long long bestDistance = m_search + 1;
        for (const FrameRange& pause : m_pauses) {
            const long long start = static_cast<long long>(pause.first) * m_frame;
            const long long end = static_cast<long long>(pause.end) * m_frame;
            const long long middle =
                static_cast<long long>((pause.first + pause.end) / 2) * m_frame;
            // Skipping pauses whose middle is at or before `after` keeps each cut after the
            // previous sentence's end.
            if (middle <= after)
                continue;
            const long long distance =
                estimate < start ? start - estimate : (estimate > end ? estimate - end : 0);
            if (distance < bestDistance) {
                best = middle;
                bestDistance = distance;
            }
        }
        placed = best >= 0;
        if (placed)
            return best;
        // The fallback looks a tenth of a second either side for the quietest two-frame run and
        // cuts at the start of the frame after the one returned, never before `after`: with
        // 160-sample frames and frame 50, the cut is 8160.
        const long long reach = m_envelope.SampleRate() / 10;
        const std::size_t first =
            static_cast<std::size_t>(std::max(0LL, estimate - reach) / m_frame);
        const std::size_t end = static_cast<std::size_t>((estimate + reach) / m_frame);
        const std::size_t quiet = QuietestRun(m_envelope, {first, end}, 2);
        return std::max(after, static_cast<long long>(quiet + 1) * m_frame);
    }

private:
    const LevelEnvelope& m_envelope;
    long long m_frame;
    long long m_search;
    std::vector<FrameRange> m_pauses;
};

} // namespace

bool AlignTranscript(const std::vector<std::string>& sentences, FeatureFile& features,
                     const LevelEnvelope& envelope, long long totalSamples,
                     const AlignOptions& options, const AlignProgress& progress,
                     std::vector<SentencePlacement>& placements, std::string& error)
{
    // Outputs are cleared first; a false return with error still empty means the progress callback
    // asked to stop.
    error.clear();
    placements.clear();
    SpeechSynthesizer synthesizer(options.speech);
    if (!synthesizer.Ready()) {
        error = synthesizer.Error();
        return false;
    }
    const int modelRate = synthesizer.SampleRate();
    ModelSpeech model(modelRate, options.features, options.scratchFolder, progress);
    // The same gap of silence comes before the first sentence and after each one, so every
    // boundary in the model has a quiet stretch.
    const long long gap = std::llround(options.gapSeconds * modelRate);
    model.Silence(gap);
    for (std::size_t k = 0; k < sentences.size(); ++k) {
        // Synthesis covers progress 0 to 0.85; warping and placing take the rest.
        const double fraction = 0.85 * k / sentences.size();
        if (!progress(fraction))
            return false;
        model.SetFraction(fraction);
        model.BeginSentence();
        if (!synthesizer.Speak(sentences[k], model)) {
            if (model.Stopped())
                return false;
            error = synthesizer.Error();
            return false;
        }
        model.EndSentence();
        model.Silence(gap);
    }
    const FeatureFile& modelFeatures = model.Finish();
    if (!progress(0.85))
        return false;
    if (features.Frames() == 0 || modelFeatures.Frames() == 0) {
        error = "録音が短すぎて、スクリプトの文の位置を合わせられません。";
        return false;
    }
    features.Normalise();
    const std::size_t recordingFrames = features.Frames();
    const std::size_t modelFrames = modelFeatures.Frames();
    std::vector<WarpStep> path = WarpPath(features, modelFeatures, options.warp);
    // Checked after WarpPath, so a read or write failure of either feature file during warping is
    // caught too.
    if (features.Failed() || modelFeatures.Failed()) {
        error = "音声の特徴を一時ファイルに読み書きできませんでした（出力先の空き容量を確かめてくだ"
                "さい）。";
        return false;
    }
    const PathIndex index(path, modelFrames);
    // Once indexed, the path is replaced by an empty vector to free its memory.
    path = std::vector<WarpStep>{};

    const int rate = envelope.SampleRate();
    const FrameClock real{rate, options.features.hopSeconds,
                          SpectralFeatures::WindowLengthFor(rate, options.features),
                          recordingFrames};
    const FrameClock spoken{modelRate, options.features.hopSeconds,
                            SpectralFeatures::WindowLengthFor(modelRate, options.features),
                            modelFrames};
    // Maps a model sample to the first recording frame warped onto its model frame, as a recording
    // sample no later than the end.
    const auto toRecording = [&](long long modelSample) {
        return std::min(totalSamples, real.SampleOf(index.first[spoken.FrameOf(modelSample)]));
    };

    const CutFinder cuts(envelope, options.searchSeconds);
    const BoundaryLevel boundaries(envelope, options);
    const std::vector<ModelSentence>& modelSentences = model.Sentences();
    long long previous = 0;
    for (std::size_t k = 0; k < modelSentences.size(); ++k) {
        const ModelSentence& s = modelSentences[k];
        SentencePlacement placement;
        for (const WordMark& word : s.words)
            placement.words.push_back({word.offset, toRecording(word.sample)});
        if (s.firstLoud >= 0) {
            const std::size_t first = spoken.FrameOf(s.firstLoud);
            const std::size_t last = spoken.FrameOf(s.lastLoud);
            // Recording frames covered per model frame of the loud part: 50 model frames matched
            // to recording frames 200 to 259 give 60 / 50 = 1.2. The difference is taken in double
            // so that a last below first gives a negative value, not a wrapped size_t.
            const double modelFrames = static_cast<double>(last - first + 1);
            const double recordingFrames =
                static_cast<double>(index.last[last]) - static_cast<double>(index.first[first]) + 1;
            placement.stretch = recordingFrames / modelFrames;
            placement.found =
                placement.stretch >= options.minStretch && placement.stretch <= options.maxStretch;
        }
        if (k + 1 == modelSentences.size()) {
            placement.end = totalSamples;
        } else {
            // The silence between this sentence's last sound and the next
            // one's first, carried over to the recording.
            const ModelSentence& next = modelSentences[k + 1];
            // A sentence with no loud sample falls back to its end, and a next sentence with none
            // to its start.
            const long long gapStart = s.lastLoud >= 0 ? s.lastLoud : s.end;
            const long long gapEnd = next.firstLoud >= 0 ? next.firstLoud : next.start;
            // The gap's start maps to the last recording frame matched with it and its end to the
            // first, so the estimate is the middle of the whole span the recording spends in the
            // model's silence.
            const long long from = real.SampleOf(index.last[spoken.FrameOf(gapStart)]);
            const long long to = real.SampleOf(index.first[spoken.FrameOf(gapEnd)]);
            const long long estimate = std::min(totalSamples, (from + to) / 2);
            // Passing `previous` keeps cuts increasing; cut and estimate are both capped at
            // totalSamples.
            placement.end = std::min(totalSamples, cuts.Cut(estimate, previous, placement.placed));
            // Measured at the estimate, not at the chosen cut; it decides endQuiet in the last
            // pass.
            placement.endRiseDb = boundaries.RiseAt(estimate);
            // A pause too short for the pause finder is still a pause.
            placement.placed =
                placement.placed || boundaries.Quiet(boundaries.RiseAt(placement.end));
        }
        previous = placement.end;
        placements.push_back(std::move(placement));
    }
    std::vector<double> stretches;
    for (const SentencePlacement& placement : placements)
        stretches.push_back(placement.stretch);
    // The median stretch is the recording's pace; for an even count the upper of the two middle
    // values is taken.
    const auto middle = stretches.begin() + static_cast<std::ptrdiff_t>(stretches.size() / 2);
    std::nth_element(stretches.begin(), middle, stretches.end());
    const double pace = *middle;
    for (std::size_t k = 0; k < placements.size(); ++k) {
        SentencePlacement& placement = placements[k];
        // A sentence loses found when both its start (the previous end) and its end are loud, or,
        // with three or more sentences, when its stretch differs from the pace by more than
        // maxPaceChange either way: pace 1.2 with 1.5 keeps stretches from 0.8 to 1.8.
        placement.endQuiet = boundaries.Quiet(placement.endRiseDb);
        const bool startLoud = k > 0 && !placements[k - 1].endQuiet;
        const bool paceKept = placement.stretch <= pace * options.maxPaceChange &&
                              placement.stretch * options.maxPaceChange >= pace;
        if ((startLoud && !placement.endQuiet) || (placements.size() >= 3 && !paceKept))
            placement.found = false;
    }
    // A final progress call lets a stop asked at the very end still make the result false.
    return progress(1.0);
}
