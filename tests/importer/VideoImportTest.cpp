/*
 * Runs whole video imports end to end. A short spoken talk is synthesized once and turned into
 * videos and subtitle files in several formats and timings. Each case then calls ImportRecording
 * through ImportVideo and checks the lessons it produces or the reason it refuses. The fixture's
 * statics hold the talk, its sentence times and the English and Japanese cues shared by both
 * tests, so SetUpTestSuite must run before Beside builds any folder. Subtitles come as streams
 * inside a video, as files found beside a copied video, or as paths named in a SubtitleChoice.
 */
#include "RecordingImporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "SpokenAudio.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace
{

// The sentences are spoken in this order, and their spans in the talk are the ground truth for the
// lesson boundaries checked later.
const std::vector<std::string> kSentences = {
    "Welcome back to the show.",
    "Tonight we cook a simple soup.",
    "You need onions, carrots and a little salt.",
    "First, cut the vegetables into small pieces.",
    "Then put them in a pot with cold water.",
    "Let it boil for twenty minutes.",
    "Taste it before you serve it.",
    "Thank you for watching!",
};
// There is one more pause than there are sentences; the last one also pads the video length past
// the final sentence.
const std::vector<double> kPauses = {0.5, 0.45, 0.8, 0.4, 0.6, 0.9, 0.5, 0.7, 0.6};

struct Cue {
    double start;
    double end;
    std::string text;
};

// The time of a cue in SRT (01:02:03,456), WebVTT (01:02:03.456) or ASS
// (1:02:03.46) form.
std::string Stamp(double seconds, char form)
{
    // Rounds to whole milliseconds and clamps at zero, so a cue moved before the start by a
    // negative shift still gets a valid time. Example: 3723.4567 s gives 3723457 ms, printed as
    // 01:02:03,457 for SRT, or as 1:02:03.45 for ASS, whose single-digit hours and centiseconds
    // drop the last digit by truncation.
    const long ms = std::max(0L, std::lround(seconds * 1000));
    char text[32];
    if (form == 'a')
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld.%02ld", ms / 3600000, ms / 60000 % 60,
                      ms / 1000 % 60, ms % 1000 / 10);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld%c%03ld", ms / 3600000, ms / 60000 % 60,
                      ms / 1000 % 60, form == 's' ? ',' : '.', ms % 1000);
    return text;
}

// The cues as a subtitle file: `form` 's' SRT, 'v' WebVTT, 'a' ASS; each cue
// moved by `shift` seconds and lengthened by `overlap`.
void WriteSubtitles(const std::string& path, const std::vector<Cue>& cues, char form,
                    double shift = 0.0, double overlap = 0.0)
{
    // Binary mode keeps line ends as LF on every platform.
    std::ofstream out(path, std::ios::binary);
    if (form == 'v')
        out << "WEBVTT\n\n";
    // A minimal ASS header: the style Format names only five fields, and the event Format puts
    // Text last.
    if (form == 'a')
        out << "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\nFormat: Name, Fontname, "
               "Fontsize, PrimaryColour, Bold\nStyle: Default,Arial,20,&H00FFFFFF,0\n\n"
               "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
               "Effect, Text\n";
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const std::string from = Stamp(cues[i].start + shift, form);
        // The overlap lengthens only the end, so with 0.35 each cue runs into the start of the
        // next.
        const std::string to = Stamp(cues[i].end + shift + overlap, form);
        std::string text = cues[i].text;
        if (form == 'a') {
            // ASS events are single lines, so each newline in the text becomes the \N code.
            for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n'))
                text.replace(at, 1, "\\N");
            // Every ASS cue carries the HOST name and an \an8 override, which the reader must not
            // keep as text.
            out << "Dialogue: 0," << from << "," << to << ",Default,HOST,0,0,0,,{\\an8}" << text
                << "\n";
        } else {
            // SRT numbering starts at 1. WebVTT gets the same number lines, which it reads as cue
            // identifiers.
            out << i + 1 << "\n" << from << " --> " << to << "\n" << text << "\n\n";
        }
    }
}

// Ignores progress and never cancels, so each import runs to its end.
class Quiet : public ImportObserver
{
public:
    void Progress(const std::string&, double) override {}
    bool Cancelled() override { return false; }
};

// Imports `video` into a folder beside it with the subtitles chosen.
ImportResult ImportVideo(const std::string& video, const SubtitleChoice& subtitles,
                         const SubtitleChoice& translation = {{}, -1, "ja"})
{
    ImportRequest request;
    request.audio = video;
    request.output = video + "-lessons";
    request.subtitles = subtitles;
    request.translationSubtitles = translation;
    Quiet quiet;
    return ImportRecording(request, quiet);
}

// A cooking show made once: its talk spoken by espeak-ng with pauses and
// light noise, English cues that split one sentence in two, hold two
// sentences in one and carry markup and sound labels, Japanese cues one a
// sentence, and videos of it.
class VideoImportTest : public ::testing::Test
{
protected:
    // Built once for the suite and shared by both tests. An ASSERT failure here returns early and
    // leaves the later statics unfilled.
    static void SetUpTestSuite()
    {
        s_folder = new TempFolder("quillaby-video-import");
        const TempFolder& f = *s_folder;
        s_talk = spoken::MakeTalk(kSentences, kPauses, "en-us", 150, 30.0);
        // An empty sample buffer means speech synthesis produced nothing, and nothing later could
        // be checked.
        ASSERT_FALSE(s_talk.audio.samples.empty()) << "espeak-ng failed";
        ASSERT_TRUE(spoken::WriteWav(f / "talk.wav", s_talk.audio));
        const auto& spans = s_talk.sentences;
        // English cues are shaped by k modulo 3. Sentences 0, 3 and 6 are split in two at the
        // first space after their middle. Sentences 1 and 4 are joined with the next one in a
        // two-line cue, skipping it. Sentence 7, the last, cannot join a next one, so it gets a
        // leading sound label instead.
        for (std::size_t k = 0; k < kSentences.size(); ++k) {
            const double start = spans[k].start;
            const double end = spans[k].end;
            const std::string& text = kSentences[k];
            if (k % 3 == 0) {
                const std::size_t cut = text.find(' ', text.size() / 2);
                // Time is divided in proportion to characters. Example: "Welcome back to the
                // show." has 25 characters and cut 12, so the first cue ends 48% of the way
                // through the sentence's span.
                const double middle = start + (end - start) * cut / text.size();
                s_english.push_back({start, middle, "<i>" + text.substr(0, cut) + "</i>"});
                s_english.push_back({middle, end, text.substr(cut + 1)});
            } else if (k % 3 == 1 && k + 1 < kSentences.size()) {
                s_english.push_back({start, spans[k + 1].end, text + "\n" + kSentences[k + 1]});
                ++k;
            } else {
                s_english.push_back({start, end, "[music] " + text});
            }
        }
        // One Japanese cue per sentence with exactly its times. The numbered text is what the test
        // later looks for in each lesson's translation.
        for (std::size_t k = 0; k < kSentences.size(); ++k)
            s_japanese.push_back(
                {spans[k].start, spans[k].end, "訳" + std::to_string(k + 1) + "。"});
        WriteSubtitles(f / "en.srt", s_english, 's');
        WriteSubtitles(f / "ja.srt", s_japanese, 's');
        // The video lasts until the final sentence ends plus the last pause.
        const double length = spans.back().end + kPauses.back();

        // Both languages as mov_text streams inside an MP4, an MKV without
        // subtitles, one with a picture subtitle stream, and one without
        // sound.
        fs::create_directories(f / "inside");
        // The metadata tags the two subtitle streams eng and jpn; the "streams inside" case asks
        // for them as en and ja.
        ASSERT_TRUE(spoken::MakeVideo(
            f / "talk.wav", {f / "en.srt", f / "ja.srt"}, length, f / "inside/show.mp4",
            {"-metadata:s:s:0", "language=eng", "-metadata:s:s:1", "language=jpn"}));
        ASSERT_TRUE(
            spoken::MakeVideo(f / "talk.wav", {}, length, f / "show.mkv", {"-c:a", "libopus"}));
        ASSERT_TRUE(spoken::WritePictureSubtitles(f / "picture.sup"));
        ASSERT_TRUE(spoken::MakeVideo(f / "talk.wav", {f / "picture.sup"}, length,
                                      f / "pictures.mkv", {"-c:s", "copy"}));
        ASSERT_TRUE(spoken::MakeVideo("", {}, 3.0, f / "mute.mp4"));
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    // A copy of `video` named `name` in its own folder, for subtitle files
    // beside it.
    static std::string Beside(const std::string& folder, const std::string& video,
                              const std::string& name)
    {
        const fs::path dir = *s_folder / folder;
        fs::create_directories(dir);
        // Overwriting gives each case a fresh copy, even if the folder is left from an earlier
        // run.
        fs::copy_file(*s_folder / video, dir / name, fs::copy_options::overwrite_existing);
        return (dir / name).string();
    }

    // A raw pointer made in SetUpTestSuite, so the folder outlives each single test and is
    // released in TearDownTestSuite.
    static TempFolder* s_folder;
    static spoken::Talk s_talk;
    static std::vector<Cue> s_english;
    static std::vector<Cue> s_japanese;
};

TempFolder* VideoImportTest::s_folder = nullptr;
spoken::Talk VideoImportTest::s_talk;
std::vector<Cue> VideoImportTest::s_english;
std::vector<Cue> VideoImportTest::s_japanese;

} // namespace

// Each sentence must come out whole: in the script of one lesson whose sound
// holds all of its speech, with its own translation, whether the subtitles
// are streams, files beside the video or named files, on time or 400 ms off.
TEST_F(VideoImportTest, MakesOneWholeLessonSentenceFromTheSubtitles)
{
    const TempFolder& f = *s_folder;
    // Each variant has its own folder holding a copy of the MKV, which has no subtitle streams, so
    // only the files placed beside it can supply cues.
    const std::string late = Beside("late", "show.mkv", "show.mkv");
    // Named with the video's stem and a language tag, so they are found beside it; the English
    // cues are 400 ms late.
    WriteSubtitles(f / "late/show.en.srt", s_english, 's', 0.4);
    WriteSubtitles(f / "late/show.ja.srt", s_japanese, 's');
    const std::string early = Beside("early", "show.mkv", "show.mkv");
    // English is 400 ms early and Japanese 300 ms late. These names do not match the video, so the
    // cases pass them as paths.
    WriteSubtitles(f / "early/english.vtt", s_english, 'v', -0.4);
    WriteSubtitles(f / "early/japanese.vtt", s_japanese, 'v', 0.3);
    const std::string styled = Beside("styled", "show.mkv", "show.mkv");
    // Every English cue ends 0.35 s late and so overlaps the next cue.
    WriteSubtitles(f / "styled/english.ass", s_english, 'a', 0.0, 0.35);
    WriteSubtitles(f / "styled/japanese.srt", s_japanese, 's');

    struct Case {
        const char* name;
        std::string video;
        SubtitleChoice subtitles;
        SubtitleChoice translation;
        const char* scriptFrom; // the end of the source named in the summary
    };
    // The streams case names its source in the summary as "#2" rather than by a file name.
    const Case cases[] = {
        {"streams inside", f / "inside/show.mp4", {{}, -1, "en"}, {{}, -1, "ja"}, "#2"},
        {"files beside, 400 ms late", late, {{}, -1, "en"}, {{}, -1, "ja"}, "show.en.srt"},
        {"named VTT files, 400 ms early",
         early,
         {f / "early/english.vtt", -1, "en"},
         {f / "early/japanese.vtt", -1, "ja"},
         "english.vtt"},
        {"styled ASS with overlapping cues",
         styled,
         {f / "styled/english.ass", -1, "en"},
         {f / "styled/japanese.srt", -1, "ja"},
         "english.ass"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult result = ImportVideo(c.video, c.subtitles, c.translation);
        ASSERT_TRUE(result.ok) << result.error;
        const std::string summary = ImportSummary(result);
        // The source's name must be directly followed by a fixed phrase in the summary.
        EXPECT_NE(summary.find(std::string(c.scriptFrom) + "」の字幕から"), std::string::npos)
            << summary;

        // A sentence counts as whole when a single lesson holds its text and its translation and
        // covers its spoken time within 20 ms at each end. The total must equal the number of
        // sentences; a sentence found in no lesson lowers it, and one found in two lessons raises
        // it.
        int whole = 0;
        for (std::size_t k = 0; k < kSentences.size(); ++k) {
            const spoken::Talk::Span& span = s_talk.sentences[k];
            const std::string translation = "訳" + std::to_string(k + 1) + "。";
            for (const ImportedLesson& lesson : result.lessons)
                if (lesson.script.find(kSentences[k]) != std::string::npos &&
                    lesson.translation.find(translation) != std::string::npos &&
                    lesson.startSeconds <= span.start + 0.02 &&
                    lesson.endSeconds >= span.end - 0.02)
                    ++whole;
        }
        EXPECT_EQ(whole, static_cast<int>(kSentences.size()));
        // Lesson text files are named by number, and the first lesson's text file must exist.
        EXPECT_TRUE(fs::exists(fs::path(result.folder) / "001.ScrTrn"));
    }
}

// What cannot become lessons is refused with a reason, and nothing is
// written; a video without any subtitles becomes lessons without a script.
TEST_F(VideoImportTest, RefusesWhatCannotBeImportedAndWritesNothing)
{
    const TempFolder& f = *s_folder;
    // mute.mp4 has no audio, so English subtitles beside it still cannot make lessons.
    const std::string silent = Beside("mute", "mute.mp4", "mute.mp4");
    WriteSubtitles(f / "mute/mute.en.srt", s_english, 's');
    const std::string empty = Beside("empty", "show.mkv", "show.mkv");
    std::ofstream(f / "empty/show.en.srt").close();
    const std::string other = Beside("other", "show.mkv", "show.mkv");
    // Another episode's subtitles, with their own sentences and times.
    const std::vector<std::string> news = {
        "Stock markets fell sharply again.",
        "Investors remain nervous.",
        "The central bank may raise rates.",
        "Oil climbed.",
        "Analysts expect a weak quarter for the big retailers and their suppliers.",
        "Shares of car makers led the losses.",
        "Bond yields rose slightly.",
        "Gold was flat.",
        "The yen weakened against the dollar.",
        "That is all from the business desk tonight, goodbye."};
    std::vector<Cue> wrong;
    for (std::size_t k = 0; k < news.size(); ++k)
        wrong.push_back({0.2 + 2.1 * k, 2.2 + 2.1 * k, news[k]});
    WriteSubtitles(f / "other/show.en.srt", wrong, 's');
    const std::string bare = Beside("bare", "show.mkv", "show.mkv");

    struct Case {
        const char* name;
        std::string video;
        SubtitleChoice subtitles;
        const char* error; // words of the reason; empty: imported without a script
        bool misfit;
    };
    // Only the case with another episode's subtitles is flagged as a misfit.
    const Case cases[] = {
        {"a video without sound", silent, {{}, -1, "en"}, "音声がありません", false},
        {"picture subtitles", f / "pictures.mkv", {{}, 2, "en"}, "画像の字幕", false},
        {"an empty subtitle file", empty, {{}, -1, "en"}, "空の字幕ファイル", false},
        {"a missing subtitle file", bare, {f / "bare/none.srt", -1, "en"}, "none.srt", false},
        {"subtitles of another text", other, {{}, -1, "en"}, "show.en.srt", true},
        {"no subtitles at all", bare, {{}, -1, "en"}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportResult result = ImportVideo(c.video, c.subtitles);
        if (std::string(c.error).empty()) {
            ASSERT_TRUE(result.ok) << result.error;
            ASSERT_FALSE(result.lessons.empty());
            for (const ImportedLesson& lesson : result.lessons)
                EXPECT_EQ(lesson.script, "");
            EXPECT_TRUE(result.scriptSource.empty());
            // Removes the lessons of the successful case so the bare folder holds no output
            // afterwards.
            fs::remove_all(result.folder);
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.misfit, c.misfit);
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        // A refused import must leave behind neither the output folder nor any ".importing-" entry
        // beside the video.
        EXPECT_FALSE(fs::exists(c.video + "-lessons"));
        for (const auto& entry : fs::directory_iterator(fs::path(c.video).parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(".importing-"), std::string::npos)
                << entry.path();
    }
}
