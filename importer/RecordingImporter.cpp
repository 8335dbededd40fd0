/*
 * Turns a recording into lessons in two passes over its audio. RecordingReader reads the file
 * through AudioFileReader or MediaDecoder, and Run reads the script sentences from a transcript or
 * from subtitles. Decode then makes a first pass that resamples to kLessonRate and collects the
 * length, the level envelope, the per-frame peaks and, when there are sentences, spectral features
 * in a staging folder. Plan cuts lessons at pauses or at aligned sentence ends, rejecting a script
 * that does not fit, and Write makes a second pass that must see the same samples and writes each
 * lesson with one shared gain. Any failure or cancel is thrown as a Stop and turned into the
 * result by Run.
 */
#include "RecordingImporter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>

#include "AudioFileReader.h"
#include "CanonicalWav.h"
#include "ImportText.h"
#include "LessonSplitter.h"
#include "LessonWriter.h"
#include "LevelEnvelope.h"
#include "MediaDecoder.h"
#include "Resampler.h"
#include "SampleQuantizer.h"
#include "ScriptMatcher.h"
#include "SentenceBreaker.h"
#include "SpectralFeatures.h"
#include "StagingFolder.h"
#include "SubtitleReader.h"
#include "Transcript.h"
#include "TranscriptAligner.h"

namespace fs = std::filesystem;

namespace
{

// The number of samples requested from the reader per ReadMono call, and the size of the buffer of
// 16-bit values used per conversion when writing.
constexpr std::size_t kBlock = 65536;

// A recording read through the one reader the door gives its name:
// AudioFileReader or MediaDecoder.
class RecordingReader
{
public:
    // Exactly one of m_file and m_media is made here, whether or not the open succeeds; the
    // accessors below choose by which one exists, so none may be called before Open. Only
    // MediaDecoder receives `cancel`.
    bool Open(const std::string& path, const ImportRequest& request, MediaCancel cancel = {})
    {
        if (!UsesMediaDecoder(path)) {
            m_file = std::make_unique<AudioFileReader>();
            return m_file->Open(path);
        }
        m_media = std::make_unique<MediaDecoder>();
        MediaDecodeOptions options;
        options.audioLanguage = request.audioLanguage;
        options.audioStream = request.audioStream;
        options.cancel = std::move(cancel);
        return m_media->Open(path, options);
    }
    int SampleRate() const { return m_file ? m_file->SampleRate() : m_media->SampleRate(); }
    long long DeclaredFrames() const
    {
        return m_file ? m_file->DeclaredFrames() : m_media->DeclaredFrames();
    }
    std::size_t ReadMono(float* mono, std::size_t frames)
    {
        return m_file ? m_file->ReadMono(mono, frames) : m_media->ReadMono(mono, frames);
    }
    const std::string& Error() const { return m_file ? m_file->Error() : m_media->Error(); }
    // Only MediaDecoder reports a cancel; a libsndfile read is never cancelled from inside.
    bool Cancelled() const { return m_media && m_media->Cancelled(); }
    // The repairs counted by AudioFileReader; MediaDecoder reports none, so these read 0 and false
    // for it.
    long long NonFiniteSamples() const { return m_file ? m_file->NonFiniteSamples() : 0; }
    bool HeaderClaimsMore() const { return m_file && m_file->HeaderClaimsMore(); }
    // Where the first sample lies on the container's clock (0 for a file
    // libsndfile reads).
    double StartSeconds() const { return m_media ? m_media->StartSeconds() : 0.0; }

private:
    std::unique_ptr<AudioFileReader> m_file;
    std::unique_ptr<MediaDecoder> m_media;
};

// The sample nearest `target` starting the quietest 30 ms within `reach`
// samples of it, inside [low, high].
long long QuietestNear(const LevelEnvelope& envelope, long long target, long long reach,
                       long long low, long long high)
{
    // Slides a window of about 30 ms, frame by frame, over the envelope frames near `target`,
    // keeps the quietest, and returns the sample at that window's middle.
    const std::vector<double>& levels = envelope.MeanSquares();
    const long long frame = envelope.FrameLength();
    // The window in envelope frames, at least one; with a rate of 16000 Hz and 160-sample frames,
    // 480 / 160 gives 3.
    const long long span = std::max(1LL, (envelope.SampleRate() * 3 / 100) / frame);
    const long long count = static_cast<long long>(levels.size());
    const long long first = std::max(low, target - reach) / frame;
    // The last start frame is capped by `high`, by target + reach and by the envelope's length in
    // samples (count * frame).
    const long long last = std::min({high, target + reach, count * frame}) / frame;
    long long best = -1;
    double bestLevel = 0.0;
    long long bestDistance = 0;
    // Starts run up to `last`, but only where the whole span still lies inside the envelope (f +
    // span <= count).
    for (long long f = first; f + span <= std::min(last + span, count); ++f) {
        double level = 0.0;
        for (long long k = f; k < f + span; ++k)
            level += levels[static_cast<std::size_t>(k)];
        const long long middle = f * frame + span * frame / 2;
        const long long distance = std::llabs(middle - target);
        // A lower level wins; on an equal level the candidate nearer `target` wins; a full tie
        // keeps the earlier one.
        if (best < 0 || level < bestLevel || (level == bestLevel && distance < bestDistance)) {
            best = middle;
            bestLevel = level;
            bestDistance = distance;
        }
    }
    // With no window (an envelope shorter than the span, or an empty range), `target` itself is
    // returned, clamped to [low, high].
    return best < 0 ? std::clamp(target, low, high) : std::clamp(best, low, high);
}

// Maps the progress of one stage onto the whole import.
class Stages
{
public:
    explicit Stages(ImportObserver& observer) : m_observer(observer) {}
    void Begin(const char* name, double from, double to)
    {
        m_name = name;
        m_from = from;
        m_to = to;
        Report(0.0);
    }
    // False when the import is to stop.
    bool Report(double fraction)
    {
        // Maps the fraction onto this stage's share of the whole; Begin(name, 0.40, 0.85) and
        // Report(0.5) report 0.625. Fractions outside 0..1 are clamped.
        m_observer.Progress(m_name, m_from + (m_to - m_from) * std::clamp(fraction, 0.0, 1.0));
        return !m_observer.Cancelled();
    }
    bool Cancelled() { return m_observer.Cancelled(); }

private:
    ImportObserver& m_observer;
    std::string m_name;
    double m_from = 0.0;
    double m_to = 1.0;
};

// What the first pass over the recording leaves: its length, short-time
// level and peaks, and its features (in a temporary file beside the lessons).
struct Decoded {
    long long samples = 0;
    // The envelope runs at kLessonRate because Consume only ever sees resampled samples.
    LevelEnvelope envelope{kLessonRate};
    // The largest magnitude in each frame of the envelope (the last, partial
    // frame included).
    std::vector<float> framePeaks;
    // Made only when there are sentences to align; Plan drops it after alignment.
    std::unique_ptr<FeatureFile> features;
};

// Why an import stops: a message, or a cancel (no message).
struct Stop {
    // An empty message means a cancel; Run reports it as cancelled.
    std::string message;
    // Set when the script does not fit the recording, as opposed to a read or write failure.
    bool misfit = false;
};

// The samples of a lesson the import has written (the canonical layout).
bool ReadLessonSamples(const fs::path& file, std::vector<int16_t>& samples)
{
    // Reads the 16-bit little-endian samples after the fixed header of canonical_wav::kHeaderSize
    // bytes. An odd last byte is not read as a sample.
    samples.clear();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> wave(std::fopen(file.c_str(), "rb"),
                                                         &std::fclose);
    if (!wave || std::fseek(wave.get(), canonical_wav::kHeaderSize, SEEK_SET) != 0)
        return false;
    unsigned char bytes[2 * 4096];
    while (const std::size_t got = std::fread(bytes, 1, sizeof bytes, wave.get()))
        for (std::size_t i = 0; i + 1 < got; i += 2)
            samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    // False only on a read error or a file that cannot be opened or sought; a short file just
    // gives fewer samples.
    return std::ferror(wave.get()) == 0;
}

std::size_t WordCount(const std::string& sentence)
{
    // Counts spaces plus one, so "" counts as one word and each extra space adds one.
    return static_cast<std::size_t>(std::count(sentence.begin(), sentence.end(), ' ')) + 1;
}

class Import
{
public:
    // Without an output folder, the lessons go to a folder beside the recording named after its
    // stem (see DefaultOutputFolder).
    Import(const ImportRequest& request, ImportObserver& observer)
        : m_request(request), m_stages(observer),
          m_output(request.output.empty() ? DefaultOutputFolder(request.audio) : request.output)
    {
    }

    ImportResult Run();

private:
    void ReadTexts();
    void ReadSubtitles();
    // Opens the recording through its reader, which a cancel of the import
    // also stops.
    void OpenReader(RecordingReader& reader);
    // Reads the whole recording, resampled, handing `block` each run of
    // samples in order, as stage `name` from `from` to `to` of the whole
    // import; returns how many samples there were. The first pass (`first`)
    // notes what the reader repaired.
    template <typename Block>
    long long Pass(const char* name, double from, double to, bool first, Block&& block);
    void Decode();
    void Consume(const std::vector<float>& samples);
    void StoreFeatures(bool all);
    std::vector<PlannedLesson> Plan();
    // Subtitle sentences the aligner could not place, or not find, end
    // where their cues say, moved to the quietest moment near there.
    void PlaceByCues(std::vector<SentencePlacement>& placements, long long total) const;
    void Write(const std::vector<PlannedLesson>& lessons);
    // Hears a sample of the written lessons against their scripts.
    void HearScripts();
    // Turns a false from Stages::Report, which means the import was cancelled, into a cancel Stop.
    void Check(bool goOn)
    {
        if (!goOn)
            throw Stop{};
    }
    [[noreturn]] void CannotWrite(int code) { throw Stop{importtext::CannotWrite(m_output, code)}; }

    const ImportRequest& m_request;
    Stages m_stages;
    std::string m_output;
    ImportResult m_result;
    StagingFolder m_staging;
    std::vector<std::string> m_sentences;
    std::vector<std::string> m_translations;
    // The subtitle sentences' ends, in samples, as their cues give them;
    // empty with a transcript.
    std::vector<long long> m_cueEnds;
    // The text the sentences came from, for messages.
    std::string m_scriptSource;
    // The container-clock time of the first sample, learned before any text is read, so subtitle
    // cue times can be moved onto the sample timeline.
    double m_startSeconds = 0.0;
    Decoded m_decoded;
    std::unique_ptr<SpectralFeatures> m_features;
    // The running peak and sample count of the envelope frame being filled; both carry over from
    // one Consume block to the next.
    float m_framePeak = 0.0f;
    int m_inFrame = 0;
};

ImportResult Import::Run()
{
    try {
        {
            // The recording is opened once only to see that it can be read and to learn its start
            // time; the reader closes at the end of this block, before either pass opens its own.
            RecordingReader reader;
            OpenReader(reader);
            m_startSeconds = reader.StartSeconds();
        }
        // Texts come after the open because subtitle reading uses m_startSeconds, and before the
        // staging folder so that a bad text stops the import before any folder is made.
        ReadTexts();
        std::string error;
        if (!m_staging.Create(m_output, error))
            throw Stop{error};
        Decode();
        const std::vector<PlannedLesson> lessons = Plan();
        Write(lessons);
        // The staging folder is committed only after every lesson is written; any Stop before this
        // leaves the commit undone.
        if (!m_staging.Commit(error))
            throw Stop{error};
        m_result.ok = true;
        m_result.folder = m_output;
    } catch (const Stop& stop) {
        m_result.cancelled = stop.message.empty();
        m_result.misfit = stop.misfit;
        m_result.error = m_result.cancelled ? importtext::Cancelled() : stop.message;
        m_result.lessons.clear();
    } catch (const std::bad_alloc&) {
        m_result.error = importtext::Quoted(m_request.audio) + "を取り込むにはメモリが足りません。";
        m_result.lessons.clear();
    } catch (const std::exception& e) {
        m_result.error =
            importtext::Quoted(m_request.audio) + "を取り込めませんでした（" + e.what() + "）。";
        m_result.lessons.clear();
    }
    return m_result;
}

void Import::OpenReader(RecordingReader& reader)
{
    if (!reader.Open(m_request.audio, m_request, [this] { return m_stages.Cancelled(); })) {
        if (reader.Cancelled())
            throw Stop{};
        throw Stop{reader.Error()};
    }
}

void Import::ReadTexts()
{
    std::string error;
    m_scriptSource = m_request.transcript;
    // A transcript takes priority; without one the sentences come from subtitles, and finding none
    // is only a note: Plan then cuts lessons between pauses.
    if (m_request.transcript.empty()) {
        ReadSubtitles();
        if (m_sentences.empty())
            m_result.notes.push_back(importtext::ScriptsEmpty());
        return;
    }
    Paragraphs paragraphs;
    if (!ReadTranscript(m_request.transcript, paragraphs, error))
        throw Stop{error};
    m_sentences = Flatten(paragraphs);
    if (m_request.translation.empty())
        return;
    // A translation is read only alongside a transcript, laid out against the same paragraphs.
    if (!ReadTranslation(m_request.translation, paragraphs, m_request.translationLayout,
                         m_translations, error))
        throw Stop{error};
}

void Import::ReadSubtitles()
{
    // True when the request names a subtitle file or stream, for the script or its translation.
    const bool named = !m_request.subtitles.file.empty() || m_request.subtitles.stream >= 0 ||
                       !m_request.translationSubtitles.file.empty() ||
                       m_request.translationSubtitles.stream >= 0;
    // A recording libsndfile reads has no subtitle streams: only files
    // beside it are looked for.
    if (!m_request.findSubtitles || (!named && !UsesMediaDecoder(m_request.audio) &&
                                     FindSidecarSubtitles(m_request.audio).empty()))
        return;
    SentenceBreaker breaker(TextLanguage::English);
    if (!breaker.Error().empty())
        throw Stop{breaker.Error()};
    VideoScriptRequest request;
    request.video = m_request.audio;
    request.script = m_request.subtitles;
    request.translation = m_request.translationSubtitles;
    request.split = [&breaker](const std::string& text) { return breaker.Sentences(text); };
    request.audioStartSeconds = m_startSeconds;
    request.cancel = [this] { return m_stages.Cancelled(); };
    VideoScript script = ReadVideoScript(request);
    if (m_stages.Cancelled())
        throw Stop{};
    if (!script.ok) {
        // Finding no subtitles is an error only when some were named; otherwise the import goes on
        // without a script.
        if (script.noneFound && !named)
            return;
        throw Stop{script.error};
    }
    for (CueSentence& sentence : script.sentences) {
        m_sentences.push_back(std::move(sentence.text));
        m_translations.push_back(std::move(sentence.translation));
        // Cue end times become sample positions at kLessonRate; at 16000 Hz an end of 2.5 s gives
        // 40000.
        m_cueEnds.push_back(std::llround(sentence.end * kLessonRate));
    }
    // Without a translation source the per-sentence translations are dropped, so Plan gives every
    // passage an empty translation.
    if (script.translationSource.empty())
        m_translations.clear();
    m_result.notes.insert(m_result.notes.end(), script.notes.begin(), script.notes.end());
    m_scriptSource = script.scriptSource;
    m_result.scriptSource = script.scriptSource;
    m_result.translationSource = script.translationSource;
}

template <typename Block>
long long Import::Pass(const char* name, double from, double to, bool first, Block&& block)
{
    // Each pass opens its own reader and resampler, so every pass reads the recording from its
    // start.
    RecordingReader reader;
    OpenReader(reader);
    Resampler resampler(reader.SampleRate(), kLessonRate);
    if (!resampler.Error().empty())
        throw Stop{resampler.Error()};
    m_stages.Begin(name, from, to);
    std::vector<float> samples(kBlock);
    std::vector<float> resampled;
    long long read = 0;
    long long total = 0;
    // At least 1 so the division below is defined; a container that declares no length makes
    // progress reach 1 at once, and Report clamps any fraction above 1.
    const double declared = static_cast<double>(std::max(1LL, reader.DeclaredFrames()));
    // ReadMono returns 0 at the end, on a cancel and on a failure alike; the checks after the loop
    // tell them apart.
    while (const std::size_t got = reader.ReadMono(samples.data(), samples.size())) {
        resampled.clear();
        resampler.Process(samples.data(), got, resampled);
        block(resampled);
        total += static_cast<long long>(resampled.size());
        read += static_cast<long long>(got);
        Check(m_stages.Report(read / declared));
    }
    // A cancel is checked before the error because a cancelled MediaDecoder also carries a
    // message, which must not be shown as a failure.
    if (reader.Cancelled())
        throw Stop{};
    if (!reader.Error().empty())
        throw Stop{reader.Error()};
    resampled.clear();
    // The resampler's tail is handed to `block` like any other run and counted in `total`, which
    // Write compares with the first pass.
    resampler.Finish(resampled);
    block(resampled);
    total += static_cast<long long>(resampled.size());
    if (!resampler.Error().empty())
        throw Stop{resampler.Error()};
    Check(m_stages.Report(1.0));
    // The reader's repairs are noted only once, on the first pass.
    if (first) {
        if (reader.NonFiniteSamples() > 0)
            m_result.notes.push_back(
                importtext::NonFiniteSamples(m_request.audio, reader.NonFiniteSamples()));
        if (reader.HeaderClaimsMore())
            m_result.notes.push_back(importtext::HeaderClaimsMore(m_request.audio));
    }
    return total;
}

void Import::Decode()
{
    const bool aligning = !m_sentences.empty();
    if (aligning) {
        m_features = std::make_unique<SpectralFeatures>(kLessonRate);
        m_decoded.features = std::make_unique<FeatureFile>(m_staging.Path().string());
    }
    // Reading takes 0 to 0.40 of the progress when alignment follows, else 0 to 0.80, leaving the
    // rest to the later stages.
    Pass("読み込み", 0.0, aligning ? 0.40 : 0.80, true,
         [this](const std::vector<float>& samples) { Consume(samples); });
    m_decoded.envelope.Finish();
    // A last frame filled only partway still gets its peak, so framePeaks has one entry per
    // envelope frame.
    if (m_inFrame > 0)
        m_decoded.framePeaks.push_back(m_framePeak);
    if (m_features) {
        m_features->Finish();
        // The remaining features are stored before the in-memory maker is released.
        StoreFeatures(true);
        m_features.reset();
    }
    if (m_decoded.samples == 0)
        throw Stop{importtext::Quoted(m_request.audio) + "には音が入っていません。"};
    if (!HoldsSpeech(m_decoded.envelope))
        throw Stop{importtext::NoSpeech(m_request.audio)};
}

// Moves the features made to their file, some thousands of values at a time.
void Import::StoreFeatures(bool all)
{
    // With `all` false, only what is ready is moved on each block; with true, everything left is.
    if (!m_decoded.features->Store(*m_features, all))
        throw Stop{
            "録音の特徴を一時ファイルに書けませんでした（出力先の空き容量を確かめてください）。"};
}

void Import::Consume(const std::vector<float>& samples)
{
    if (samples.empty())
        return;
    m_decoded.samples += static_cast<long long>(samples.size());
    m_decoded.envelope.Add(samples.data(), samples.size());
    if (m_features) {
        m_features->Add(samples.data(), samples.size());
        StoreFeatures(false);
    }
    // Frame by frame, each frame's run of samples in one loop.
    const std::size_t frameLength = static_cast<std::size_t>(m_decoded.envelope.FrameLength());
    // Splits the block at frame ends; with 160-sample frames, 150 samples already in the frame and
    // a block of 100, the first step takes 10, completes the frame and pushes its peak, and the
    // next 90 start a new frame.
    for (std::size_t at = 0; at < samples.size();) {
        const std::size_t n =
            std::min(frameLength - static_cast<std::size_t>(m_inFrame), samples.size() - at);
        float peak = m_framePeak;
        for (std::size_t i = at; i < at + n; ++i)
            peak = std::max(peak, std::fabs(samples[i]));
        m_framePeak = peak;
        m_inFrame += static_cast<int>(n);
        at += n;
        if (static_cast<std::size_t>(m_inFrame) == frameLength) {
            m_decoded.framePeaks.push_back(m_framePeak);
            m_framePeak = 0.0f;
            m_inFrame = 0;
        }
    }
}

std::vector<PlannedLesson> Import::Plan()
{
    const long long total = m_decoded.samples;
    // Without sentences, lessons are cut between pauses in the level envelope.
    if (m_sentences.empty())
        return PlanLessons(PassagesBetweenPauses(m_decoded.envelope, total), m_decoded.envelope,
                           total);

    m_stages.Begin("文の位置合わせ", 0.40, 0.85);
    std::vector<SentencePlacement> placements;
    std::string error;
    AlignOptions options;
    options.scratchFolder = m_staging.Path().string();
    const bool aligned = AlignTranscript(
        m_sentences, *m_decoded.features, m_decoded.envelope, total, options,
        [this](double fraction) { return m_stages.Report(fraction); }, placements, error);
    // The features' file goes, so that its space is free before the lessons are
    // written.
    m_decoded.features.reset();
    if (!aligned)
        throw Stop{error};

    // The fit check: the words of the sentences not found.
    long long words = 0;
    long long unplaced = 0;
    for (std::size_t k = 0; k < placements.size(); ++k) {
        const long long count = static_cast<long long>(WordCount(m_sentences[k]));
        words += count;
        if (!placements[k].found) {
            unplaced += count;
            m_result.sentencesNotFound.push_back(static_cast<int>(k + 1));
        }
    }
    // A misfit when the words of unfound sentences exceed the share kMaxUnplacedWords of all
    // words.
    if (static_cast<double>(unplaced) > kMaxUnplacedWords * static_cast<double>(words))
        throw Stop{importtext::TranscriptDoesNotFit(m_scriptSource, unplaced, words), true};
    // Where the transcript is what is said, nearly every sentence boundary
    // falls in a pause; where it is another text, many fall in speech.
    const long long boundaries = static_cast<long long>(placements.size()) - 1;
    const long long inSpeech =
        std::count_if(placements.begin(), placements.end() - 1,
                      [](const SentencePlacement& placement) { return !placement.endQuiet; });
    // A misfit when at least two boundaries fall in speech and they exceed one in every
    // kMaxBoundariesInSpeech boundaries.
    if (inSpeech >= 2 && inSpeech * kMaxBoundariesInSpeech > boundaries)
        throw Stop{importtext::BoundariesInSpeech(m_scriptSource, inSpeech, boundaries), true};
    const std::string notFound =
        importtext::SentencesNotFound(m_result.sentencesNotFound, m_sentences);
    if (!notFound.empty())
        m_result.notes.push_back(notFound);

    // Cue-based ends are applied before the passages are built, so the moved ends and trimmed word
    // marks are the ones used.
    PlaceByCues(placements, total);

    std::vector<Passage> passages;
    long long start = 0;
    // Passages are contiguous: the first starts at sample 0 and each next one starts where the
    // previous sentence ends.
    for (std::size_t k = 0; k < placements.size(); ++k) {
        SentencePlacement& placement = placements[k];
        if (!placement.placed && placement.found)
            m_result.notes.push_back(
                importtext::SentenceNotPlaced(static_cast<int>(k + 1), m_sentences[k]));
        // A sentence past the end of the translations gets an empty translation.
        const std::string translation = k < m_translations.size() ? m_translations[k] : "";
        passages.push_back(
            {start, placement.end, m_sentences[k], translation, std::move(placement.words)});
        start = placement.end;
    }
    return PlanLessons(passages, m_decoded.envelope, total);
}

void Import::PlaceByCues(std::vector<SentencePlacement>& placements, long long total) const
{
    // Applied only when every sentence has a cue end; with a transcript m_cueEnds is empty, so
    // nothing moves.
    if (m_cueEnds.size() != placements.size())
        return;
    const long long reach = std::llround(kCueEndReachSeconds * kLessonRate);
    // The last sentence's end is never moved; each end moved is kept strictly between its
    // neighbours' ends.
    for (std::size_t k = 0; k + 1 < placements.size(); ++k) {
        SentencePlacement& placement = placements[k];
        if (placement.placed && placement.found)
            continue;
        const long long low = k == 0 ? 0 : placements[k - 1].end + 1;
        const long long high = placements[k + 1].end - 1;
        // No room between the neighbours' ends: the end stays where the aligner put it.
        if (low >= high)
            continue;
        const long long end = QuietestNear(m_decoded.envelope, std::clamp(m_cueEnds[k], 0LL, total),
                                           reach, low, high);
        // An end that does not move stays unplaced, so Plan notes the sentence.
        if (end == placement.end)
            continue;
        placement.end = end;
        placement.placed = true;
        // Words placed on the wrong side of the moved end are dropped.
        std::vector<WordMark>& before = placement.words;
        before.erase(std::remove_if(before.begin(), before.end(),
                                    [end](const WordMark& word) { return word.sample >= end; }),
                     before.end());
        std::vector<WordMark>& after = placements[k + 1].words;
        after.erase(std::remove_if(after.begin(), after.end(),
                                   [end](const WordMark& word) { return word.sample < end; }),
                    after.end());
    }
}

void Import::Write(const std::vector<PlannedLesson>& lessons)
{
    if (lessons.empty())
        throw Stop{importtext::NoSpeech(m_request.audio)};
    const long long frame = m_decoded.envelope.FrameLength();
    float peak = 0.0f;
    long long totalLength = 0;
    long long previousEnd = 0;
    // The plan must be ordered, non-overlapping and without empty lessons; otherwise a
    // logic_error, which Run reports as a failure to import.
    for (const PlannedLesson& lesson : lessons) {
        if (lesson.start < previousEnd || lesson.end <= lesson.start)
            throw std::logic_error("lessons out of order");
        previousEnd = lesson.end;
        // The frames a lesson overlaps, its end rounded up; with 160-sample frames a lesson over
        // samples 1000 to 1700 covers frames 6 to 10.
        const auto first = m_decoded.framePeaks.begin() + lesson.start / frame;
        const auto end = m_decoded.framePeaks.begin() +
                         std::min<long long>(static_cast<long long>(m_decoded.framePeaks.size()),
                                             (lesson.end + frame - 1) / frame);
        if (first < end)
            peak = std::max(peak, *std::max_element(first, end));
        totalLength += lesson.end - lesson.start;
    }
    // The negated comparison also catches a NaN peak.
    if (!(peak > 0.0f))
        throw Stop{importtext::NoSpeech(m_request.audio)};

    // One gain for every lesson keeps their loudness relative to each other; it is capped at
    // kMaxGainDb of amplification over full scale.
    const double gain =
        std::min(SampleQuantizer::GainForPeak(peak), 32768.0 * std::pow(10.0, kMaxGainDb / 20.0));
    SampleQuantizer quantizer(gain);
    LessonWriter writer;
    std::vector<int16_t> values(kBlock);
    const int count = static_cast<int>(lessons.size());
    std::size_t current = 0; // the lesson being written
    bool open = false;
    long long position = 0; // of the block's first sample in the recording
    // Called with each block of the second pass in order; `position` is the block's first sample
    // in the recording. Samples outside every lesson are skipped, and a lesson that runs past the
    // block stays open for the next call.
    const auto take = [&](const std::vector<float>& samples) {
        const long long blockEnd = position + static_cast<long long>(samples.size());
        while (current < lessons.size() && lessons[current].start < blockEnd) {
            const PlannedLesson& lesson = lessons[current];
            const std::string stem = LessonWriter::Stem(static_cast<int>(current), count);
            if (!open) {
                if (!writer.Begin(m_staging.Path(), stem, lesson.end - lesson.start, kLessonRate))
                    CannotWrite(writer.ErrorCode());
                open = true;
            }
            const long long from = std::max(lesson.start, position);
            const long long to = std::min(lesson.end, blockEnd);
            // Converted in pieces of at most kBlock samples, the size of `values`.
            for (long long at = from; at < to;) {
                const std::size_t n =
                    static_cast<std::size_t>(std::min<long long>(to - at, kBlock));
                quantizer.Convert(samples.data() + (at - position), values.data(), n);
                if (!writer.Append(values.data(), n))
                    CannotWrite(writer.ErrorCode());
                at += static_cast<long long>(n);
            }
            if (lesson.end > blockEnd)
                break;
            if (!writer.End(lesson.script, lesson.translation))
                CannotWrite(writer.ErrorCode());
            open = false;
            // The result gives lesson times in seconds on the recording's own timeline.
            m_result.lessons.push_back({stem, static_cast<double>(lesson.start) / kLessonRate,
                                        static_cast<double>(lesson.end) / kLessonRate,
                                        lesson.script, lesson.translation});
            ++current;
        }
        position = blockEnd;
    };
    const bool hear = !m_request.transcript.empty();
    const long long again =
        Pass("書き出し", m_sentences.empty() ? 0.80 : 0.85, hear ? 0.95 : 1.0, false, take);
    // The second pass must give as many samples as the first and close every lesson; otherwise the
    // file changed between the passes.
    if (again != m_decoded.samples || current != lessons.size())
        throw Stop{importtext::Quoted(m_request.audio) +
                   "が取り込みの途中で変わりました。もう一度取り込んでください。"};
    if (hear)
        HearScripts();
    m_result.totalSeconds = static_cast<double>(totalLength) / kLessonRate;
}

void Import::HearScripts()
{
    ScriptMatcher matcher;
    // An unready matcher only adds a note; the lessons are kept.
    if (!matcher.Ready()) {
        m_result.notes.push_back(importtext::ScriptsNotHeard(matcher.Error()));
        return;
    }
    const std::vector<ImportedLesson>& lessons = m_result.lessons;
    // A lesson is heard in one piece and a cancel waits for it, so the short
    // lessons are heard first (at most kShortHeardSeconds: some 0.35 CPU-s);
    // the long ones only where the short ones do not decide.
    std::vector<std::size_t> order;
    std::vector<std::size_t> longer;
    // CheckOrder spreads the heard lessons evenly over the recording; lessons whose script has no
    // words are skipped, and the long ones go after all the short ones.
    for (const std::size_t index : CheckOrder(lessons.size())) {
        const ImportedLesson& lesson = lessons[index];
        if (ScriptWords(lesson.script).empty())
            continue;
        const bool shortOne = lesson.endSeconds - lesson.startSeconds <= kShortHeardSeconds;
        (shortOne ? order : longer).push_back(index);
    }
    order.insert(order.end(), longer.begin(), longer.end());
    m_stages.Begin("台本の照合", 0.95, 1.0);
    long long heardWords = 0;
    long long unsaidWords = 0;
    std::vector<std::size_t> heard;
    std::vector<std::size_t> notSaid;
    std::vector<int16_t> samples;
    std::size_t next = 0;
    // Each round hears at most kCheckLessons lessons or about kCheckSeconds of audio; after each
    // round the hearing stops once the share of unsaid words is clearly low or clearly high.
    for (int round = 0; round < kCheckRounds && next < order.size(); ++round) {
        double seconds = 0.0;
        for (std::size_t inRound = 0;
             next < order.size() && inRound < kCheckLessons && seconds < kCheckSeconds;
             ++inRound, ++next) {
            const ImportedLesson& lesson = lessons[order[next]];
            seconds += lesson.endSeconds - lesson.startSeconds;
            const fs::path file = fs::path(m_staging.Path()) / (lesson.stem + ".wav");
            if (!ReadLessonSamples(file, samples))
                CannotWrite(errno);
            ScriptMatch said;
            // A lesson the matcher cannot hear counts neither as heard nor as unsaid.
            if (!matcher.Match(samples.data(), samples.size(), kLessonRate, lesson.script, said))
                continue;
            const auto words = static_cast<long long>(said.words.size());
            heardWords += words;
            heard.push_back(order[next]);
            if (!(said.SaysScript() && said.CoveragePercent() >= kLeastSaidShare)) {
                unsaidWords += words;
                notSaid.push_back(order[next]);
            }
            // The progress denominator is capped at kCheckLessons, so later rounds would go past 1
            // and are clamped.
            Check(m_stages.Report(static_cast<double>(next + 1) /
                                  static_cast<double>(std::min(order.size(), kCheckLessons))));
        }
        const double share =
            heardWords > 0 ? static_cast<double>(unsaidWords) / static_cast<double>(heardWords)
                           : 0.0;
        if (share < kClearlySaidShare || share > kClearlyUnsaidShare)
            break;
    }
    // A misfit when the unsaid words exceed the share kMostUnsaidShare of the heard words.
    if (static_cast<double>(unsaidWords) > kMostUnsaidShare * static_cast<double>(heardWords))
        throw Stop{importtext::ScriptsNotSaidByMost(m_scriptSource, unsaidWords, heardWords), true};
    // Sorted by index, so the stems are listed in the order of the recording, not in the order
    // heard.
    const auto stems = [&lessons](std::vector<std::size_t> indices) {
        std::sort(indices.begin(), indices.end());
        std::vector<std::string> names;
        for (const std::size_t index : indices)
            names.push_back(lessons[index].stem);
        return names;
    };
    m_result.lessonsHeard = stems(heard);
    m_result.lessonsNotSaid = stems(notSaid);
    if (!notSaid.empty())
        m_result.notes.push_back(importtext::ScriptsNotSaid(m_result.lessonsNotSaid,
                                                            m_result.lessonsHeard, lessons.size()));
}

} // namespace

// Lists 0 .. count-1 in bit-reversed order; for 5, three bits give 0, 4, 2, 6, 1, 5, 3, 7 and
// keeping those below 5 leaves 0, 4, 2, 1, 3. A count of 0 gives an empty list and 1 gives just 0.
std::vector<std::size_t> CheckOrder(std::size_t count)
{
    // Bit-reversed counting over the next power of two: each prefix holds
    // evenly spaced indices; those past the end are left out.
    int bits = 0;
    while ((std::size_t{1} << bits) < count)
        ++bits;
    std::vector<std::size_t> order;
    order.reserve(count);
    for (std::size_t i = 0; i < (std::size_t{1} << bits); ++i) {
        std::size_t reversed = 0;
        for (int b = 0; b < bits; ++b)
            if (i & (std::size_t{1} << b))
                reversed |= std::size_t{1} << (bits - 1 - b);
        if (reversed < count)
            order.push_back(reversed);
    }
    return order;
}

std::string DefaultOutputFolder(const std::string& audioPath)
{
    // "/a/b/talk.mp4" gives "/a/b/talk".
    const fs::path audio(audioPath);
    return (audio.parent_path() / audio.stem()).string();
}

bool CanImport(const std::string& audioPath)
{
    // Only opens the file with a default request, choosing the audio stream by the request's
    // default language.
    RecordingReader reader;
    return reader.Open(audioPath, ImportRequest());
}

ImportResult ImportRecording(const ImportRequest& request, ImportObserver& observer)
{
    return Import(request, observer).Run();
}

std::string ImportSummary(const ImportResult& result)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", result.totalSeconds);
    std::string summary = std::to_string(result.lessons.size()) + " 個のレッスン（合計 " + seconds +
                          " 秒）を" + importtext::Quoted(result.folder) + "に作りました。";
    // The closing phrase is added only with a script source; a translation source only continues
    // that sentence.
    if (!result.scriptSource.empty())
        summary += "台本は" + importtext::Quoted(result.scriptSource) + "の字幕から";
    if (!result.translationSource.empty())
        summary += "、訳は" + importtext::Quoted(result.translationSource) + "の字幕から";
    if (!result.scriptSource.empty())
        summary += "取りました。";
    return summary;
}
