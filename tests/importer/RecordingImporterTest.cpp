#include "RecordingImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "AnalysisParameters.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "SpokenAudio.h"
#include "TempFolder.h"

namespace
{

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

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records what an import reported.
class Recorder : public ImportObserver
{
public:
    explicit Recorder(double cancelAt = 2.0) : m_cancelAt(cancelAt) {}
    void Progress(const std::string&, double fraction) override
    {
        EXPECT_GE(fraction, m_last);
        m_last = fraction;
    }
    bool Cancelled() override { return m_last >= m_cancelAt; }
    double Last() const { return m_last; }

private:
    double m_cancelAt;
    double m_last = 0.0;
};

// The lessons of a folder as the program sees them: each must be accepted
// by the lesson reader and give at least one analysis frame.
struct LoadedLesson {
    int samples = 0;
    int peak = 0;
    std::string scrTrn;
};

std::vector<LoadedLesson> LoadLessons(const ImportResult& result)
{
    std::vector<LoadedLesson> loaded;
    for (const ImportedLesson& lesson : result.lessons) {
        const std::string stem = (std::filesystem::path(result.folder) / lesson.stem).string();
        CWavPara wave;
        EXPECT_EQ(wave.Open(stem + ".wav"), 0) << stem;
        EXPECT_EQ(wave.m_sampleFreq, 44100) << stem;
        EXPECT_EQ(wave.m_channelCount, 1) << stem;
        CWorkMemory memory;
        EXPECT_EQ(SetAnalysisParameters(wave, memory), 0) << stem;
        EXPECT_GE(memory.m_repeatTimes, 1) << stem;
        // The whole lesson fits the analysis block.
        EXPECT_EQ(wave.m_analysisLength, wave.m_totalLength) << stem;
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
    const spoken::Talk talk = spoken::MakeTalk(kSentences, kPauses, "en-us", 140, 30.0);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    ASSERT_TRUE(spoken::WriteWav(folder / "talk.wav", talk.audio));
    ASSERT_TRUE(
        spoken::Convert(folder / "talk.wav", folder / "talk.mp3", {"-r", "44100", "-c", "2"}));
    ASSERT_TRUE(spoken::Convert(folder / "talk.wav", folder / "talk.flac"));
    std::ofstream transcript(folder / "talk.txt");
    for (const std::string& s : kSentences)
        transcript << s << (s.size() % 2 ? " " : "\n"); // sentences run on or break lines
    transcript.close();
    std::ofstream translation(folder / "talk.ja.txt");
    for (std::size_t k = 0; k < kSentences.size(); ++k)
        translation << "訳" << k + 1 << "。\n";
    translation.close();

    for (const char* input : {"talk.mp3", "talk.flac"}) {
        SCOPED_TRACE(input);
        Recorder recorder;
        const std::string out = folder / (std::string(input) + "-lessons");
        const ImportResult result = ImportRecording(
            {folder / input, folder / "talk.txt", folder / "talk.ja.txt", out}, recorder);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.folder, out);
        EXPECT_EQ(recorder.Last(), 1.0);
        ASSERT_GE(result.lessons.size(), 8u);

        // Each sentence is in the script of the lesson that holds its middle.
        int placed = 0;
        for (std::size_t k = 0; k < kSentences.size(); ++k) {
            const double middle = (talk.sentences[k].start + talk.sentences[k].end) / 2;
            for (const ImportedLesson& lesson : result.lessons) {
                if (middle > lesson.startSeconds && middle < lesson.endSeconds &&
                    lesson.script.find(kSentences[k]) != std::string::npos &&
                    lesson.translation.find("訳" + std::to_string(k + 1) + "。") !=
                        std::string::npos)
                    ++placed;
            }
        }
        EXPECT_GE(placed, 11);

        // Every cut lies in the pause between two sentences, within 150 ms.
        for (std::size_t i = 0; i + 1 < result.lessons.size(); ++i) {
            const double end = result.lessons[i].endSeconds;
            const double start = result.lessons[i + 1].startSeconds;
            bool inAPause = false;
            for (std::size_t k = 0; k + 1 < talk.sentences.size(); ++k) {
                const double from = talk.sentences[k].end - 0.150;
                const double to = talk.sentences[k + 1].start + 0.150;
                inAPause |= end >= from && end <= to && start >= from && start <= to;
            }
            EXPECT_TRUE(inAPause) << "cut between " << end << " and " << start;
        }

        // Every lesson loads; one gain puts the loudest peak at -1 dBFS.
        const std::vector<LoadedLesson> loaded = LoadLessons(result);
        int loudest = 0;
        for (std::size_t i = 0; i < loaded.size(); ++i) {
            loudest = std::max(loudest, loaded[i].peak);
            EXPECT_EQ(loaded[i].scrTrn, "\xEF\xBB\xBF" + result.lessons[i].script + "\n" +
                                            result.lessons[i].translation + "\n");
        }
        EXPECT_NEAR(loudest, 29204, 2);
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
    ASSERT_TRUE(spoken::WriteWavWithList(folder / "list.wav", talk.audio));
    struct Case {
        const char* file;
        std::vector<std::string> sox;
    };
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
        const ImportResult result = ImportRecording({folder / c.file, "", "", ""}, recorder);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.folder, DefaultOutputFolder(folder / c.file));
        EXPECT_EQ(result.folder,
                  folder / std::string(c.file).substr(0, std::string(c.file).find('.')));
        ASSERT_EQ(result.lessons.size(), 2u);
        int loudest = 0;
        for (const LoadedLesson& lesson : LoadLessons(result)) {
            EXPECT_EQ(lesson.scrTrn, "\xEF\xBB\xBF\n\n");
            loudest = std::max(loudest, lesson.peak);
        }
        EXPECT_NEAR(loudest, 29204, 2);
        EXPECT_EQ(result.notes,
                  (std::vector<std::string>{"スクリプトがないので、各レッスンの .ScrTrn "
                                            "は空です。1行目に英文、2行目に訳を書き込めます。"}));
        std::filesystem::remove_all(result.folder);
    }
}

TEST(RecordingImporter, FailsCleanlyOnBadInput)
{
    TempFolder folder;
    const spoken::Talk talk =
        spoken::MakeTalk({"A few words to import."}, {0.3, 0.3}, "en", 160, 10.0);
    ASSERT_FALSE(talk.audio.samples.empty()) << "espeak-ng did not speak";
    ASSERT_TRUE(spoken::WriteWav(folder / "talk.wav", talk.audio));
    ASSERT_TRUE(spoken::WriteWav(folder / "silence.wav",
                                 spoken::Audio{22050, std::vector<int16_t>(44100, 0)}));
    ASSERT_TRUE(spoken::Convert(folder / "talk.wav", folder / "talk.mp3"));
    ASSERT_TRUE(spoken::WriteCutCopy(folder / "talk.mp3", folder / "cut.mp3"));
    std::ofstream(folder / "notes.wav") << "not a recording";
    std::ofstream(folder / "sjis.txt", std::ios::binary) << "\x82\xA0.";
    std::filesystem::create_directory(folder / "taken");
    std::ofstream(folder / "taken/keep.txt") << "mine";
    const std::vector<std::string> before = folder.Names();

    struct Case {
        const char* name;
        ImportRequest request;
        double cancelAt;
        const char* says; // part of the message
    };
    const Case cases[] = {
        {"not audio", {folder / "notes.wav", "", "", ""}, 2.0, "音声ファイルとして読めません"},
        {"truncated MP3", {folder / "cut.mp3", "", "", ""}, 2.0, "途中で切れています"},
        {"only silence", {folder / "silence.wav", "", "", ""}, 2.0, "声が見つかりません"},
        {"transcript not UTF-8", {folder / "talk.wav", folder / "sjis.txt", "", ""}, 2.0, "UTF-8"},
        {"output exists", {folder / "talk.wav", "", "", folder / "taken"}, 2.0, "すでにあります"},
        {"cancelled while reading", {folder / "talk.wav", "", "", ""}, 0.1, "中止しました"},
        {"cancelled while writing", {folder / "talk.wav", "", "", ""}, 0.9, "中止しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder recorder(c.cancelAt);
        const ImportResult result = ImportRecording(c.request, recorder);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.cancelled, c.cancelAt < 1.0);
        EXPECT_NE(result.error.find(c.says), std::string::npos) << result.error;
        EXPECT_TRUE(result.lessons.empty());
        EXPECT_EQ(folder.Names(), before);
    }
    EXPECT_EQ(ReadBytes(folder / "taken/keep.txt"), "mine");
}
