/*
 * Tests the importer that turns a recording, with an optional transcript and translation, into
 * lessons the program loads. Each test speaks text with espeak-ng through the spoken helpers,
 * converts or damages the audio with sox or by hand, and passes it to ImportRecording with a
 * Recorder observer. The Recorder checks that progress never goes back, and it cancels once
 * progress reaches a chosen threshold. LoadLessons then reopens every written lesson through
 * CWavPara and SetAnalysisParameters, so each test checks what the program would actually accept.
 * Failure cases compare folder.Names() before and after the import to show that a refused or
 * cancelled import leaves the folder as it was.
 */
#include "RecordingImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sys/wait.h>
#include <unistd.h>

#include "AnalysisParameters.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "SpokenAudio.h"
#include "TempFolder.h"

namespace
{

// An odd sentence length makes the transcript test run that sentence on with a space, and an even
// length ends its line, so transcript lines and sentences do not match one to one.
const std::vector<std::string> kSentences = {
    "Good morning, everyone.",
    "Today we are going to talk about the weather in London.",
    "It rains quite often, but not every day.",
    "Many visitors bring an umbrella just in case.",
    "In summer, the parks are full of people.",
    "Some of them play football, and others read books under the trees.",
    "Do you like walking in the rain?",
    "I do, as long as my shoes stay dry.",
    "The river Thames runs through the middle of the city.",
    "You can take a boat from Westminster to Greenwich.",
    "The trip takes about an hour.",
    "Thank you for listening, and see you next week!",
};
// The pause before each sentence, and after the last.
const std::vector<double> kPauses = {0.5, 0.3,  0.9, 0.4, 1.2, 0.6, 0.35,
                                     1.0, 0.45, 0.7, 0.3, 0.8, 0.6};

// The twelve sentences spoken with another voice and pace than the aligner's,
// with light noise, written to talk.wav; empty when espeak-ng fails.
spoken::Talk WriteTalk(const TempFolder& folder)
{
    // talk.sentences holds each sentence's spoken start and end in seconds; the tests use these
    // times as ground truth for where sentences and pauses lie.
    spoken::Talk talk = spoken::MakeTalk(kSentences, kPauses, "en-us", 140, 30.0);
    // Clearing the samples on a failed write lets the caller's one empty check cover both a failed
    // synthesis and a failed write.
    if (!spoken::WriteWav(folder / "talk.wav", talk.audio))
        talk.audio.samples.clear();
    return talk;
}

// Reads in binary mode so the BOM and newlines of a .ScrTrn compare byte for byte; a file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records what an import reported.
class Recorder : public ImportObserver
{
public:
    // The default of 2.0 lies above every fraction up to 1.0, so a default Recorder never cancels;
    // a value below 1 cancels the import partway.
    explicit Recorder(double cancelAt = 2.0) : m_cancelAt(cancelAt) {}
    void Progress(const std::string&, double fraction) override
    {
        // Holds across all stages of one import: a later stage must not report a smaller fraction
        // than an earlier one.
        EXPECT_GE(fraction, m_last);
        m_last = fraction;
    }
    // Answers from the last fraction reported, so cancellation takes effect at the first poll
    // after progress reaches the threshold.
    bool Cancelled() override { return m_last >= m_cancelAt; }
    // A finished import must have reported exactly 1.0 last.
    double Last() const { return m_last; }

private:
    // Fraction at which Cancelled starts returning true.
    double m_cancelAt;
    // Last fraction reported, starting at 0 so the first report may be any non-negative value.
    double m_last = 0.0;
};

// The lessons of a folder as the program sees them: each must be accepted
// by the lesson reader and give at least one analysis frame.
struct LoadedLesson {
    // Length of the lesson in samples, as the lesson reader counts it.
    int samples = 0;
    // Largest absolute sample value, taken from both the maximum and the minimum.
    int peak = 0;
    // Raw bytes of the lesson's .ScrTrn file.
    std::string scrTrn;
};

// EXPECT rather than ASSERT is used, so a lesson that fails a check is still added with whatever
// values the reader gave, and later lessons are still checked.
std::vector<LoadedLesson> LoadLessons(const ImportResult& result)
{
    std::vector<LoadedLesson> loaded;
    for (const ImportedLesson& lesson : result.lessons) {
        // Lesson stems are relative to result.folder; the .wav and .ScrTrn file names share that
        // stem.
        const std::string stem = (std::filesystem::path(result.folder) / lesson.stem).string();
        CWavPara wave;
        EXPECT_EQ(wave.Open(stem + ".wav"), 0) << stem;
        EXPECT_EQ(wave.m_sampleFreq, 44100) << stem;
        EXPECT_EQ(wave.m_channelCount, 1) << stem;
        CWorkMemory memory;
        // Derives the analysis settings from the opened wave into memory; 0 means the program
        // accepts the lesson.
        EXPECT_EQ(SetAnalysisParameters(wave, memory), 0) << stem;
        EXPECT_GE(memory.m_repeatTimes, 1) << stem;
        // The whole lesson fits the analysis block.
        EXPECT_EQ(wave.m_analysisLength, wave.m_totalLength) << stem;
        // Both extremes are needed because the negative peak can be the larger one; std::abs on an
        // int holds even -32768.
        loaded.push_back({wave.m_totalLength,
                          std::max(std::abs(wave.m_maxSample), std::abs(wave.m_minSample)),
                          ReadBytes(stem + ".ScrTrn")});
    }
    return loaded;
}

} // namespace

// A talk of twelve sentences spoken with another voice and pace than the
// aligner's, with pauses of 0.3 to 1.2 s and light noise, as MP3 (44.1 kHz
// stereo) and as FLAC (22.05 kHz mono).
TEST(RecordingImporter, PlacesEverySentenceOfATranscript)
{
    TempFolder folder;
    const spoken::Talk talk = WriteTalk(folder);
    // ASSERT stops the test when espeak-ng is missing instead of checking an empty talk.
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    // The MP3 is made stereo at 44.1 kHz so that the importer must mix the channels down; the FLAC
    // keeps the sample format of talk.wav.
    ASSERT_TRUE(
        spoken::Convert(folder / "talk.wav", folder / "talk.mp3", {"-r", "44100", "-c", "2"}));
    ASSERT_TRUE(spoken::Convert(folder / "talk.wav", folder / "talk.flac"));
    std::ofstream transcript(folder / "talk.txt");
    for (const std::string& s : kSentences)
        transcript << s << (s.size() % 2 ? " " : "\n"); // sentences run on or break lines
    transcript.close();
    // One line per sentence, numbered from 1, so each translation line can be matched to its
    // sentence by its number.
    std::ofstream translation(folder / "talk.ja.txt");
    for (std::size_t k = 0; k < kSentences.size(); ++k)
        translation << "訳" << k + 1 << "。\n";
    translation.close();

    // Both formats go through the same checks, each into its own output folder, so the two imports
    // do not collide.
    for (const char* input : {"talk.mp3", "talk.flac"}) {
        SCOPED_TRACE(input);
        Recorder recorder;
        const std::string out = folder / (std::string(input) + "-lessons");
        const ImportResult result = ImportRecording(
            {folder / input, folder / "talk.txt", folder / "talk.ja.txt", out}, recorder);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.folder, out);
        // An import that succeeds must end by reporting completion.
        EXPECT_EQ(recorder.Last(), 1.0);
        // Fewer lessons than the twelve sentences are allowed, so the importer may join short
        // sentences into one lesson.
        ASSERT_GE(result.lessons.size(), 8u);

        // Each sentence is in the script of the lesson that holds its middle.
        int placed = 0;
        for (std::size_t k = 0; k < kSentences.size(); ++k) {
            // For example, a sentence spoken from 2.0 to 4.0 s has its middle at 3.0; it counts
            // only for a lesson whose span strictly contains 3.0 and whose script and translation
            // both hold it.
            const double middle = (talk.sentences[k].start + talk.sentences[k].end) / 2;
            for (const ImportedLesson& lesson : result.lessons) {
                if (middle > lesson.startSeconds && middle < lesson.endSeconds &&
                    lesson.script.find(kSentences[k]) != std::string::npos &&
                    lesson.translation.find("訳" + std::to_string(k + 1) + "。") !=
                        std::string::npos)
                    ++placed;
            }
        }
        // One sentence of twelve may be missed.
        EXPECT_GE(placed, 11);

        // Every cut lies in the pause between two sentences, within 150 ms.
        for (std::size_t i = 0; i + 1 < result.lessons.size(); ++i) {
            const double end = result.lessons[i].endSeconds;
            const double start = result.lessons[i + 1].startSeconds;
            bool inAPause = false;
            // Only the pauses between two sentences count; the silence before the first sentence
            // and after the last does not.
            for (std::size_t k = 0; k + 1 < talk.sentences.size(); ++k) {
                const double from = talk.sentences[k].end - 0.150;
                const double to = talk.sentences[k + 1].start + 0.150;
                // Both sides of the cut must fall in the same widened pause; for example, if
                // sentence k ends at 5.00 s and sentence k+1 starts at 5.90 s, an end and a start
                // anywhere in 4.85 to 6.05 s pass.
                inAPause |= end >= from && end <= to && start >= from && start <= to;
            }
            EXPECT_TRUE(inAPause) << "cut between " << end << " and " << start;
        }

        // Every lesson loads; one gain puts the loudest peak at -1 dBFS.
        const std::vector<LoadedLesson> loaded = LoadLessons(result);
        // The peak is taken over all lessons, because a single gain is applied to the whole
        // recording rather than one per lesson.
        int loudest = 0;
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            loudest = std::max(loudest, loaded[i].peak);
            // A .ScrTrn is a UTF-8 BOM, then the script line, then the translation line, each
            // ending in a newline.
            EXPECT_EQ(loaded[i].scrTrn, "\xEF\xBB\xBF" + result.lessons[i].script + "\n" +
                                            result.lessons[i].translation + "\n");
        }
        // 32767 lowered by 1 dB is 32767 × 10^(-1/20) ≈ 29204; the margin of 2 allows for dither
        // and rounding.
        EXPECT_NEAR(loudest, 29204, 2);
        // A transcript and translation that fit give no notes.
        EXPECT_TRUE(result.notes.empty());
    }
}

// WAV files that the program refuses or cannot play as they are become
// lessons it accepts, at 44.1 kHz, without a script.
TEST(RecordingImporter, TurnsRefusedWavFilesIntoLessons)
{
    TempFolder folder;
    const spoken::Talk talk =
        spoken::MakeTalk({"This is the first phrase.", "And here is the second one."},
                         {0.4, 0.6, 0.4}, "en", 160, 10.0);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    ASSERT_TRUE(spoken::WriteWav(folder / "talk.wav", talk.audio));
    // list.wav is written directly rather than converted, so its case has no sox options.
    ASSERT_TRUE(spoken::WriteWavWithList(folder / "list.wav", talk.audio));
    struct Case {
        const char* file;
        std::vector<std::string> sox;
    };
    // Each case changes one thing the program refuses or cannot play: the rate, the bit depth, the
    // sample encoding, or the channels together with the rate.
    const Case cases[] = {
        {"8k.wav", {"-r", "8000"}},
        {"24.wav", {"-b", "24"}},
        {"float.wav", {"-e", "floating-point", "-b", "32"}},
        {"stereo.wav", {"-c", "2", "-r", "48000"}},
        {"list.wav", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.sox.empty()) {
            ASSERT_TRUE(spoken::Convert(folder / "talk.wav", folder / c.file, c.sox));
        }

        Recorder recorder;
        // With an empty transcript, translation and output path, the import makes lessons with
        // empty scripts in the default output folder.
        const ImportResult result = ImportRecording({folder / c.file, "", "", ""}, recorder);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.folder, DefaultOutputFolder(folder / c.file));
        EXPECT_EQ(result.folder,
                  folder / std::string(c.file).substr(0, std::string(c.file).find('.')));
        // Two lessons for the two phrases.
        ASSERT_EQ(result.lessons.size(), 2u);
        int loudest = 0;
        for (const LoadedLesson& lesson : LoadLessons(result)) {
            // An empty script and an empty translation still give the BOM and both newlines.
            EXPECT_EQ(lesson.scrTrn, "\xEF\xBB\xBF\n\n");
            loudest = std::max(loudest, lesson.peak);
        }
        EXPECT_NEAR(loudest, 29204, 2);
        // The only note tells the user that the scripts are empty and that the English goes on the
        // first line and the translation on the second.
        EXPECT_EQ(result.notes,
                  (std::vector<std::string>{"スクリプトがないので、各レッスンの .ScrTrn "
                                            "は空です。1行目に英文、2行目に訳を書き込めます。"}));
        std::filesystem::remove_all(result.folder);
    }
}

// Every bad input must fail with a message, give no lessons, and leave the folder exactly as it
// was.
TEST(RecordingImporter, FailsCleanlyOnBadInput)
{
    TempFolder folder;
    const spoken::Talk talk =
        spoken::MakeTalk({"A few words to import."}, {0.3, 0.3}, "en", 160, 10.0);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    ASSERT_TRUE(spoken::WriteWav(folder / "talk.wav", talk.audio));
    // 44100 zero samples at 22050 Hz make 2 s of digital silence.
    ASSERT_TRUE(spoken::WriteWav(folder / "silence.wav",
                                 spoken::Audio{22050, std::vector<int16_t>(44100, 0)}));
    ASSERT_TRUE(spoken::Convert(folder / "talk.wav", folder / "talk.mp3"));
    ASSERT_TRUE(spoken::WriteCutCopy(folder / "talk.mp3", folder / "cut.mp3"));
    std::ofstream(folder / "notes.wav") << "not a recording";
    // These bytes are not valid UTF-8, which the transcript case needs.
    std::ofstream(folder / "sjis.txt", std::ios::binary) << "\x82\xA0.";
    std::ofstream(folder / "words.txt") << "A few words to import.";
    // An output folder that already exists, holding a file that must survive the refused import.
    std::filesystem::create_directory(folder / "taken");
    std::ofstream(folder / "taken/keep.txt") << "mine";
    // Snapshot of the names in the folder; every case must leave it unchanged, with no partial
    // output and no temporary folders.
    const std::vector<std::string> before = folder.Names();

    struct Case {
        const char* name;
        ImportRequest request;
        // Progress fraction at which the Recorder cancels; 2.0 means never.
        double cancelAt;
        const char* says; // part of the message
    };
    // The thresholds 0.1, 0.9 and 0.5 stop the import at different stages by progress alone; the
    // aligning case needs a transcript, so it passes words.txt.
    const Case cases[] = {
        {"not audio", {folder / "notes.wav", "", "", ""}, 2.0, "音声ファイルとして読めません"},
        {"truncated MP3", {folder / "cut.mp3", "", "", ""}, 2.0, "途中で切れています"},
        {"only silence", {folder / "silence.wav", "", "", ""}, 2.0, "声が見つかりません"},
        {"transcript not UTF-8", {folder / "talk.wav", folder / "sjis.txt", "", ""}, 2.0, "UTF-8"},
        {"output exists", {folder / "talk.wav", "", "", folder / "taken"}, 2.0, "すでにあります"},
        {"cancelled while reading", {folder / "talk.wav", "", "", ""}, 0.1, "中止しました"},
        {"cancelled while writing", {folder / "talk.wav", "", "", ""}, 0.9, "中止しました"},
        {"cancelled while aligning",
         {folder / "talk.wav", folder / "words.txt", "", ""},
         0.5,
         "中止しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(c.cancelAt);
        const ImportResult result = ImportRecording(c.request, recorder);
        EXPECT_FALSE(result.ok);
        // The cancelled flag must be set exactly for the cases with a threshold below 1, and not
        // for plain failures.
        EXPECT_EQ(result.cancelled, c.cancelAt < 1.0);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
        EXPECT_TRUE(result.lessons.empty());
        EXPECT_EQ(folder.Names(), before);
    }
    // The refused import must not touch what was already in the output folder.
    EXPECT_EQ(ReadBytes(folder / "taken/keep.txt"), "mine");
}

namespace
{

// A 32-bit float mono WAV file, written by hand so that it may hold what no
// tool writes (NaN, infinities) and claim any rate or length.
void WriteFloatWav(const std::string& path, int rate, const std::vector<float>& samples)
{
    // Writes the canonical 44-byte header field by field; for example, 1000 samples make 4000 data
    // bytes and a RIFF size of 4036. put32 and put16 write in host byte order, which matches WAV
    // only on a little-endian host.
    std::ofstream out(path, std::ios::binary);
    const auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t bytes = static_cast<std::uint32_t>(samples.size() * 4);
    out << "RIFF";
    // The RIFF size counts everything after its own field: the 36 header bytes that follow it plus
    // the data.
    put32(36 + bytes);
    out << "WAVEfmt ";
    put32(16);
    // Format tag 3, one channel.
    put16(3); // IEEE float
    put16(1);
    put32(static_cast<std::uint32_t>(rate));
    // Byte rate is rate × 4 bytes per mono float sample; the 4 that follows is the block align.
    put32(static_cast<std::uint32_t>(rate) * 4);
    put16(4);
    put16(32);
    out << "data";
    put32(bytes);
    // Writes the floats exactly as they are held in memory, NaN and infinities included.
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// Rewrites the data size of a canonical 44-byte-header WAV file.
void ClaimDataBytes(const std::string& path, std::uint32_t bytes)
{
    // Opened for both reading and writing so that the rest of the file is kept; offset 40 is the
    // data size field in a canonical header (12 bytes of RIFF, 24 of fmt, then 4 for "data").
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(40);
    file.write(reinterpret_cast<const char*>(&bytes), 4);
}

// Every line ends with a newline, the last one included; no lines give an empty string.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

} // namespace

// A transcript that does not fit its recording stops the import before
// anything is written, with a reason; one sentence that is not spoken is
// only listed.
TEST(RecordingImporter, ChecksThatTheTranscriptFitsTheRecording)
{
    TempFolder folder;
    const spoken::Talk talk = WriteTalk(folder);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    spoken::Audio clip = talk.audio;
    // Keeps only the first second: sampleRate samples.
    clip.samples.resize(static_cast<std::size_t>(clip.sampleRate));
    ASSERT_TRUE(spoken::WriteWav(folder / "clip.wav", clip));
    std::ofstream(folder / "talk.txt") << Joined(kSentences);
    // The same twelve sentences twice, with a blank line between the copies.
    std::ofstream(folder / "twice.txt") << Joined(kSentences) << "\n" << Joined(kSentences);
    // Another talk, of more sentences than were spoken.
    std::ofstream(folder / "other.txt")
        << "My grandmother grew up on a small farm in the north of England. Every morning she got "
           "up before the sun to feed the chickens. Her father kept twelve cows and a very old "
           "horse called Duke. “Why do we need a horse?” she once asked. Her father laughed and "
           "said that Duke was part of the family. In winter the farm was often cut off by snow. "
           "The children walked three miles to school along the river. When the river froze, "
           "they were not allowed to cross it. Their teacher, Mrs. Brown, lit the stove at 7 a.m. "
           "so the room would be warm. She taught reading, writing and sums, and on Fridays she "
           "read them stories. The war changed everything for the village. Many young men left, "
           "and the women ran the farms alone. My grandmother drove a tractor when she was only "
           "fourteen. She told me it was the proudest moment of her life. After the war she "
           "moved to the city to study nursing. The work was hard, and the pay was very low.";
    // Another text laid out like the talk: as many sentences, of the same
    // lengths, with the same breaks.
    std::ofstream(folder / "layout.txt") << Joined({
        "Hello there, friends.",
        "Yesterday my sister bought a small red car in Paris.",
        "She drives it slowly, and never at night.",
        "Most drivers keep a spare wheel in the back.",
        "In winter, the roads are covered with ice.",
        "Some of us stay at home, and others go skiing in the hills.",
        "Have you ever driven in snow?",
        "We did, but only once in a rental car.",
        "The old bridge crosses the river near the station.",
        "You can walk from the market to the castle.",
        "The walk takes twenty minutes.",
        "Goodbye for now, and drive carefully on the roads!",
    });
    std::vector<std::string> withOneMore = kSentences;
    // Inserted at index 6, the new sentence becomes sentence 7 counting from 1, which is what
    // sentencesNotFound must report.
    withOneMore.insert(withOneMore.begin() + 6, "Please close the window.");
    std::ofstream(folder / "more.txt") << Joined(withOneMore);
    const std::vector<std::string> before = folder.Names();

    struct Case {
        const char* name;
        const char* audio;
        const char* transcript;
    };
    // The last case keeps the count, lengths and breaks of the real transcript, so the importer
    // cannot tell a misfit from the layout alone.
    const Case misfits[] = {
        {"a clip of 1 s", "clip.wav", "talk.txt"},
        {"the transcript twice", "talk.wav", "twice.txt"},
        {"another text", "talk.wav", "other.txt"},
        {"another text of the same layout", "talk.wav", "layout.txt"},
    };
    for (const Case& c : misfits) {
        SCOPED_TRACE(c.name);
        Recorder recorder;
        const ImportResult result = ImportRecording(
            {folder / c.audio, folder / c.transcript, "", folder / "out"}, recorder);
        EXPECT_FALSE(result.ok);
        // misfit separates a transcript that does not fit from other failures; the message must
        // also say that nothing was written.
        EXPECT_TRUE(result.misfit);
        EXPECT_NE(result.error.find("は録音と合いません"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("何も書き出していません"), std::string::npos);
        EXPECT_EQ(folder.Names(), before);
    }

    Recorder recorder;
    const ImportResult result =
        ImportRecording({folder / "talk.wav", folder / "more.txt", "", folder / "out"}, recorder);
    ASSERT_TRUE(result.ok) << result.error;
    // Sentence numbers count from 1, and only the inserted sentence is reported.
    EXPECT_EQ(result.sentencesNotFound, std::vector<int>{7});
    const std::string notes = Joined(result.notes);
    EXPECT_NE(notes.find("見つけられなかった文が 1 個あります"), std::string::npos) << notes;
    EXPECT_NE(notes.find("文 7「Please close the window.」"), std::string::npos) << notes;
    // The sentence is not dropped: it is in a lesson's script.
    std::string scripts;
    for (const ImportedLesson& lesson : result.lessons)
        scripts += lesson.script + "\n";
    EXPECT_NE(scripts.find("Please close the window."), std::string::npos);
    std::filesystem::remove_all(folder / "out");

    // The right transcript of the talk under pink noise 17 dB below it, and
    // with reverb: the check may miss a lesson there, but it does not refuse.
    const auto rms = [](const spoken::Audio& audio) {
        double power = 0.0;
        for (const int16_t s : audio.samples)
            power += static_cast<double>(s) * s;
        return std::sqrt(power / static_cast<double>(audio.samples.size()));
    };
    const std::string rate = std::to_string(talk.audio.sampleRate);
    // Pink noise at the talk's rate, one channel and 16 bits, as long as the talk in seconds, so
    // the two can be mixed sample for sample.
    ASSERT_TRUE(spoken::Run(
        {"sox", "-n", "-r", rate, "-c", "1", "-b", "16", folder / "pink.wav", "synth",
         std::to_string(static_cast<double>(talk.audio.samples.size()) / talk.audio.sampleRate),
         "pinknoise"}));
    // Scales the noise so that its RMS sits 17 dB below the speech: 10^(-17/20) ≈ 0.141, so a talk
    // RMS of 3000 and a noise RMS of 6000 give a gain of about 0.0707.
    const double gain =
        rms(talk.audio) / rms(spoken::ReadWav(folder / "pink.wav")) * std::pow(10.0, -17.0 / 20.0);
    // sox -m mixes the inputs, each with its own volume.
    ASSERT_TRUE(spoken::Run({"sox", "-m", "-v", "1", folder / "talk.wav", "-v",
                             std::to_string(gain), folder / "pink.wav", folder / "noisy.wav"}));
    ASSERT_TRUE(spoken::Run({"sox", folder / "talk.wav", folder / "reverb.wav", "reverb", "60"}));
    for (const char* audio : {"noisy.wav", "reverb.wav"}) {
        SCOPED_TRACE(audio);
        Recorder heard;
        const ImportResult fits =
            ImportRecording({folder / audio, folder / "talk.txt", "", folder / "out"}, heard);
        ASSERT_TRUE(fits.ok) << fits.error;
        // Here the importer must still give one lesson per sentence.
        EXPECT_EQ(fits.lessons.size(), kSentences.size());
        // lessonsHeard must be non-empty, showing that some lessons were checked against their
        // script.
        EXPECT_FALSE(fits.lessonsHeard.empty());
        std::filesystem::remove_all(folder / "out");
    }
}

// The lessons heard against their script come in an order whose every prefix
// is spread over the whole recording, each lesson once.
TEST(RecordingImporter, HearsLessonsSpreadOverTheRecording)
{
    // Includes the empty and one-element cases and counts on both sides of 1024.
    for (const std::size_t count : {0u, 1u, 2u, 7u, 16u, 30u, 1000u, 1025u}) {
        SCOPED_TRACE(count);
        const std::vector<std::size_t> order = CheckOrder(count);
        std::vector<std::size_t> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        std::vector<std::size_t> each(count);
        std::iota(each.begin(), each.end(), std::size_t{0});
        // CheckOrder must be a permutation of 0 to count-1.
        ASSERT_EQ(sorted, each);
        // The first k lessons heard leave no stretch of lessons unheard
        // longer than a few times count / k.
        for (std::size_t k = 2; k <= count; ++k) {
            std::vector<std::size_t> prefix(order.begin(), order.begin() + k);
            std::sort(prefix.begin(), prefix.end());
            // The gap wraps around the end: with count 16 and prefix {3, 11}, the wrap gap is 3 +
            // 16 - 11 = 8, the same as the inner gap, and the bound is 4 × 16 / 2 + 1 = 33.
            std::size_t gap = prefix.front() + count - prefix.back();
            for (std::size_t i = 1; i < k; ++i)
                gap = std::max(gap, prefix[i] - prefix[i - 1]);
            ASSERT_LE(gap, 4 * count / k + 1) << "after " << k;
        }
    }
}

TEST(RecordingImporter, RefusesRecordingsWithoutSpeechAndRepairsWhatItCan)
{
    TempFolder folder;
    const spoken::Talk talk = spoken::MakeTalk({"A few words to import.", "And a few more here."},
                                               {0.3, 0.5, 0.3}, "en", 160, 10.0);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    std::vector<float> samples;
    for (int16_t s : talk.audio.samples)
        samples.push_back(s / 32768.0f);
    std::vector<float> broken = samples;
    // Two samples that are not numbers, one NaN and one infinity; the note must count exactly 2.
    broken[1000] = std::nanf("");
    broken[2000] = INFINITY;
    WriteFloatWav(folder / "nan.wav", talk.audio.sampleRate, broken);
    WriteFloatWav(folder / "1hz.wav", 1, samples);
    ASSERT_TRUE(spoken::WriteWav(folder / "claims.wav", talk.audio));
    // Claims a data size far beyond what the file holds; the import must take only the samples
    // present.
    ClaimDataBytes(folder / "claims.wav", 0xFFFFFF00u);
    std::ofstream(folder / "notes.mp3") << "These are my notes, not a recording.\n";
    // 10 s of 32-bit float audio at 22050 Hz, made from the given sox synth effect.
    const auto synth = [&](const char* name, std::vector<std::string> effect) {
        std::vector<std::string> command = {"sox",         "-n",    "-r", "22050",
                                            "-b",          "32",    "-e", "floating-point",
                                            folder / name, "synth", "10"};
        command.insert(command.end(), effect.begin(), effect.end());
        return spoken::Run(command);
    };
    // A volume of 0.00003 is about -90 dBFS.
    ASSERT_TRUE(synth("near-silence.wav", {"whitenoise", "vol", "0.00003"}));
    ASSERT_TRUE(synth("noise.wav", {"whitenoise", "vol", "0.5"}));
    ASSERT_TRUE(synth("hum.wav", {"sine", "50", "vol", "0.5"}));

    struct Case {
        const char* file;
        bool ok;
        const char* says; // in the error, or in the notes
    };
    // Loud noise and a loud 50 Hz hum must be refused just like near-silence, so the speech check
    // cannot rest on loudness alone.
    const Case cases[] = {
        {"near-silence.wav", false, "声が見つかりません"},
        {"noise.wav", false, "声が見つかりません"},
        {"hum.wav", false, "声が見つかりません"},
        {"1hz.wav", false, "標本化周波数 1 Hz は扱えません"},
        {"notes.mp3", false, "取り込める録音ではありません"},
        {"nan.wav", true, "数でない標本値（NaN や無限大）が 2 個ありました"},
        {"claims.wav", true, "ファイルにある分だけを取り込みました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Recorder recorder;
        const ImportResult result =
            ImportRecording({folder / c.file, "", "", folder / "out"}, recorder);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        // A successful import gives its warnings in the notes, and a failed one gives its reason
        // in the error.
        const std::string said = result.ok ? Joined(result.notes) : result.error;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        if (result.ok) {
            EXPECT_EQ(result.lessons.size(), 2u);
            for (const LoadedLesson& lesson : LoadLessons(result))
                EXPECT_GT(lesson.peak, 20000);
        }
        std::filesystem::remove_all(folder / "out");
    }
}

// A quiet recording is raised by 20 dB at most: its noise floor with it.
TEST(RecordingImporter, RaisesAQuietRecordingBy20DbAtMost)
{
    TempFolder folder;
    spoken::Talk talk =
        spoken::MakeTalk({"A quiet talk.", "Spoken far away."}, {0.3, 0.5, 0.3}, "en", 160, 0.0);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    int peak = 0;
    for (int16_t& s : talk.audio.samples) {
        // Dividing by 100 lowers the level by 40 dB; with the 20 dB cap the output peak should be
        // 10 × peak, for example 3000 for a quiet peak of 300, far below -1 dBFS.
        s = static_cast<int16_t>(s / 100);
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    ASSERT_TRUE(spoken::WriteWav(folder / "quiet.wav", talk.audio));
    Recorder recorder;
    const ImportResult result = ImportRecording({folder / "quiet.wav", "", "", ""}, recorder);
    ASSERT_TRUE(result.ok) << result.error;
    int loudest = 0;
    for (const LoadedLesson& lesson : LoadLessons(result))
        loudest = std::max(loudest, lesson.peak);
    // (Resampling may put a peak between two of the original samples.)
    EXPECT_NEAR(loudest, 10 * peak, 0.02 * 10 * peak);
}

// A temporary folder left by an import that was killed goes with the next
// import into the same place; one whose process still runs stays.
TEST(RecordingImporter, RemovesWhatAKilledImportLeft)
{
    TempFolder folder;
    const spoken::Talk talk =
        spoken::MakeTalk({"A few words to import."}, {0.3, 0.3}, "en", 160, 10.0);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    ASSERT_TRUE(spoken::WriteWav(folder / "talk.wav", talk.audio));
    // The child exits at once; after waitpid its pid belongs to no running process unless the
    // system reuses it.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // Temporary folders are named after the output, the pid and a suffix. left belongs to "out"
    // and a dead process, so it must go; running uses the parent's pid, which is still alive;
    // other belongs to another output name.
    const std::string left = folder / (".out.importing-" + std::to_string(gone) + "-abc123");
    const std::string running = folder / (".out.importing-" + std::to_string(::getppid()) + "-x");
    const std::string other = folder / (".other.importing-" + std::to_string(gone) + "-abc123");
    for (const std::string& path : {left, running, other}) {
        std::filesystem::create_directory(path);
        // Each folder holds a file, so removing left must remove what is inside it as well.
        std::ofstream(path + "/samples.f32") << "left over";
    }
    Recorder recorder;
    const ImportResult result =
        ImportRecording({folder / "talk.wav", "", "", folder / "out"}, recorder);
    ASSERT_TRUE(result.ok) << result.error;
    // Only the folder for the same output whose process is gone is removed.
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(other));
}
