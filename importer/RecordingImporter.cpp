#include "RecordingImporter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>

#include "AudioFileReader.h"
#include "ImportText.h"
#include "LessonSplitter.h"
#include "LessonWriter.h"
#include "LevelEnvelope.h"
#include "Resampler.h"
#include "SampleQuantizer.h"
#include "SpectralFeatures.h"
#include "StagingFolder.h"
#include "Transcript.h"
#include "TranscriptAligner.h"

namespace fs = std::filesystem;

namespace
{

constexpr std::size_t kBlock = 65536;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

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
        m_observer.Progress(m_name, m_from + (m_to - m_from) * std::clamp(fraction, 0.0, 1.0));
        return !m_observer.Cancelled();
    }

private:
    ImportObserver& m_observer;
    std::string m_name;
    double m_from = 0.0;
    double m_to = 1.0;
};

// What the first pass over the recording leaves: its resampled samples in a
// temporary file, their short-time level and peaks, and their features.
struct Decoded {
    long long samples = 0;
    LevelEnvelope envelope{kLessonRate};
    // The largest magnitude in each frame of the envelope (the last, partial
    // frame included).
    std::vector<float> framePeaks;
    FeatureSequence features;
};

// Why an import stops: a message, or a cancel (no message).
struct Stop {
    std::string message;
};

class Import
{
public:
    Import(const ImportRequest& request, ImportObserver& observer)
        : m_request(request), m_stages(observer),
          m_output(request.output.empty() ? DefaultOutputFolder(request.audio) : request.output)
    {
    }

    ImportResult Run();

private:
    void ReadTexts();
    void Decode();
    void Consume(const std::vector<float>& samples);
    std::vector<PlannedLesson> Plan();
    void Write(const std::vector<PlannedLesson>& lessons);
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
    AudioFileReader m_reader;
    StagingFolder m_staging;
    fs::path m_spillPath;
    File m_spill;
    std::vector<std::string> m_sentences;
    std::vector<std::string> m_translations;
    Decoded m_decoded;
    std::unique_ptr<SpectralFeatures> m_features;
    float m_framePeak = 0.0f;
    int m_inFrame = 0;
};

ImportResult Import::Run()
{
    try {
        if (!m_reader.Open(m_request.audio))
            throw Stop{m_reader.Error()};
        ReadTexts();
        std::string error;
        if (!m_staging.Create(m_output, error))
            throw Stop{error};
        Decode();
        const std::vector<PlannedLesson> lessons = Plan();
        Write(lessons);
        if (!m_staging.Commit(error))
            throw Stop{error};
        m_result.ok = true;
        m_result.folder = m_output;
    } catch (const Stop& stop) {
        m_result.cancelled = stop.message.empty();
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

void Import::ReadTexts()
{
    std::string error;
    if (m_request.transcript.empty()) {
        m_result.notes.push_back(importtext::ScriptsEmpty());
        return;
    }
    if (!ReadTranscript(m_request.transcript, m_sentences, error))
        throw Stop{error};
    if (m_request.translation.empty())
        return;
    if (!ReadTranslations(m_request.translation, m_translations, error))
        throw Stop{error};
    if (m_translations.size() != m_sentences.size())
        m_result.notes.push_back("訳の行数 (" + std::to_string(m_translations.size()) +
                                 ") が文の数 (" + std::to_string(m_sentences.size()) +
                                 ") と合いません。訳は前から順に文に付けました。");
}

void Import::Decode()
{
    const bool aligning = !m_sentences.empty();
    m_stages.Begin("読み込み", 0.0, aligning ? 0.40 : 0.80);
    m_spillPath = m_staging.Path() / "samples.f32";
    m_spill.reset(std::fopen(m_spillPath.c_str(), "w+b"));
    if (!m_spill)
        CannotWrite(errno);
    if (aligning)
        m_features = std::make_unique<SpectralFeatures>(kLessonRate);
    Resampler resampler(m_reader.SampleRate(), kLessonRate);
    if (!resampler.Error().empty())
        throw Stop{resampler.Error()};

    std::vector<float> block(kBlock);
    std::vector<float> resampled;
    long long read = 0;
    const double declared = static_cast<double>(std::max(1LL, m_reader.DeclaredFrames()));
    while (const std::size_t got = m_reader.ReadMono(block.data(), block.size())) {
        resampled.clear();
        resampler.Process(block.data(), got, resampled);
        Consume(resampled);
        read += static_cast<long long>(got);
        Check(m_stages.Report(read / declared));
    }
    if (!m_reader.Error().empty())
        throw Stop{m_reader.Error()};
    resampled.clear();
    resampler.Finish(resampled);
    Consume(resampled);
    if (!resampler.Error().empty())
        throw Stop{resampler.Error()};
    if (std::fflush(m_spill.get()) != 0)
        CannotWrite(errno);
    m_decoded.envelope.Finish();
    if (m_inFrame > 0)
        m_decoded.framePeaks.push_back(m_framePeak);
    if (m_features) {
        m_features->Finish();
        m_decoded.features = m_features->TakeFeatures();
        m_features.reset();
    }
    if (m_decoded.samples == 0)
        throw Stop{importtext::Quoted(m_request.audio) + "には音が入っていません。"};
}

void Import::Consume(const std::vector<float>& samples)
{
    if (samples.empty())
        return;
    if (std::fwrite(samples.data(), sizeof(float), samples.size(), m_spill.get()) != samples.size())
        CannotWrite(errno);
    m_decoded.samples += static_cast<long long>(samples.size());
    m_decoded.envelope.Add(samples.data(), samples.size());
    if (m_features)
        m_features->Add(samples.data(), samples.size());
    const int frameLength = m_decoded.envelope.FrameLength();
    for (const float s : samples) {
        m_framePeak = std::max(m_framePeak, std::fabs(s));
        if (++m_inFrame == frameLength) {
            m_decoded.framePeaks.push_back(m_framePeak);
            m_framePeak = 0.0f;
            m_inFrame = 0;
        }
    }
}

std::vector<PlannedLesson> Import::Plan()
{
    const long long total = m_decoded.samples;
    if (m_sentences.empty())
        return PlanLessons(PassagesBetweenPauses(m_decoded.envelope, total), m_decoded.envelope,
                           total);

    m_stages.Begin("文の位置合わせ", 0.40, 0.85);
    std::vector<SentencePlacement> placements;
    std::string error;
    const bool aligned = AlignTranscript(
        m_sentences, std::move(m_decoded.features), m_decoded.envelope, total, AlignOptions(),
        [this](double fraction) { return m_stages.Report(fraction); }, placements, error);
    if (!aligned)
        throw Stop{error};
    std::vector<Passage> passages;
    long long start = 0;
    for (std::size_t k = 0; k < placements.size(); ++k) {
        SentencePlacement& placement = placements[k];
        if (!placement.placed)
            m_result.notes.push_back(
                importtext::SentenceNotPlaced(static_cast<int>(k + 1), m_sentences[k]));
        const std::string translation = k < m_translations.size() ? m_translations[k] : "";
        passages.push_back(
            {start, placement.end, m_sentences[k], translation, std::move(placement.words)});
        start = placement.end;
    }
    return PlanLessons(passages, m_decoded.envelope, total);
}

void Import::Write(const std::vector<PlannedLesson>& lessons)
{
    if (lessons.empty())
        throw Stop{importtext::NoSpeech(m_request.audio)};
    const long long frame = m_decoded.envelope.FrameLength();
    float peak = 0.0f;
    long long totalLength = 0;
    for (const PlannedLesson& lesson : lessons) {
        const auto first = m_decoded.framePeaks.begin() + lesson.start / frame;
        const auto end = m_decoded.framePeaks.begin() +
                         std::min<long long>(static_cast<long long>(m_decoded.framePeaks.size()),
                                             (lesson.end + frame - 1) / frame);
        if (first < end)
            peak = std::max(peak, *std::max_element(first, end));
        totalLength += lesson.end - lesson.start;
    }
    if (!(peak > 0.0f))
        throw Stop{importtext::NoSpeech(m_request.audio)};

    m_stages.Begin("書き出し", m_sentences.empty() ? 0.80 : 0.85, 1.0);
    SampleQuantizer quantizer(SampleQuantizer::GainForPeak(peak));
    LessonWriter writer;
    std::vector<float> samples(kBlock);
    std::vector<int16_t> values(kBlock);
    long long written = 0;
    const int count = static_cast<int>(lessons.size());
    for (int i = 0; i < count; ++i) {
        const PlannedLesson& lesson = lessons[static_cast<std::size_t>(i)];
        const std::string stem = LessonWriter::Stem(i, count);
        if (std::fseek(m_spill.get(), static_cast<long>(lesson.start * sizeof(float)), SEEK_SET) !=
            0)
            CannotWrite(errno);
        if (!writer.Begin(m_staging.Path(), stem, lesson.end - lesson.start, kLessonRate))
            CannotWrite(writer.ErrorCode());
        for (long long left = lesson.end - lesson.start; left > 0;) {
            const std::size_t n = static_cast<std::size_t>(std::min<long long>(left, kBlock));
            if (std::fread(samples.data(), sizeof(float), n, m_spill.get()) != n)
                CannotWrite(errno != 0 ? errno : EIO);
            quantizer.Convert(samples.data(), values.data(), n);
            if (!writer.Append(values.data(), n))
                CannotWrite(writer.ErrorCode());
            left -= static_cast<long long>(n);
            written += static_cast<long long>(n);
            Check(m_stages.Report(static_cast<double>(written) / totalLength));
        }
        if (!writer.End(lesson.script, lesson.translation))
            CannotWrite(writer.ErrorCode());
        m_result.lessons.push_back({stem, static_cast<double>(lesson.start) / kLessonRate,
                                    static_cast<double>(lesson.end) / kLessonRate, lesson.script,
                                    lesson.translation});
    }
    m_result.totalSeconds = static_cast<double>(totalLength) / kLessonRate;
    // The samples are not part of the lessons.
    m_spill.reset();
    std::error_code ignored;
    fs::remove(m_spillPath, ignored);
}

} // namespace

std::string DefaultOutputFolder(const std::string& audioPath)
{
    const fs::path audio(audioPath);
    return (audio.parent_path() / audio.stem()).string();
}

bool CanImport(const std::string& audioPath)
{
    AudioFileReader reader;
    return reader.Open(audioPath);
}

ImportResult ImportRecording(const ImportRequest& request, ImportObserver& observer)
{
    return Import(request, observer).Run();
}

std::string ImportSummary(const ImportResult& result)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", result.totalSeconds);
    return std::to_string(result.lessons.size()) + " 個のレッスン（合計 " + seconds + " 秒）を" +
           importtext::Quoted(result.folder) + "に作りました。";
}
