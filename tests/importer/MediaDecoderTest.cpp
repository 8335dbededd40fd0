/*
 * Tests the media importer end to end against real files built once per suite with espeak-ng, sox
 * and ffmpeg: a spoken talk, a one-second tone, a stereo mix, SRT subtitles, and MP4 and MKV
 * videos that carry them. The rule tests at the top need no media and cover which paths go to the
 * decoder, how language tags match, and how streams are chosen. The fixture tests decode audio
 * from each container, pick streams by language or index, cancel, report errors, and read text
 * subtitle streams. They also turn subtitles into placed sentences and a video's script.
 * SetUpTestSuite fills the static fixture state, and every TEST_F reads its files and the talk's
 * sentence spans.
 */
#include "MediaDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "CueSentences.h"
#include "DecodedSamples.h"
#include "SpokenAudio.h"
#include "SubtitleReader.h"
#include "TempFolder.h"
#include "VideoScript.h"

namespace
{

void WriteText(const std::string& path, const std::string& text)
{
    // The file is written in binary mode, so newlines are not translated. The temporary stream
    // closes at the end of the statement, so the file is complete before any later line reads it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string Time(double seconds)
{
    // Rounding to whole milliseconds first makes every field come from one integer. For example,
    // 3723.4567 s becomes 3723457 ms, which prints as "01:02:03,457". Hours are not wrapped.
    const long ms = std::lround(seconds * 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return text;
}

std::string Srt(const std::vector<SubtitleCue>& cues, double shift = 0.0)
{
    // Cues are numbered from 1 and each ends with a blank line, as SRT expects. `shift` is added
    // to both the start and the end of each cue, so 0.4 makes every cue 400 ms late.
    std::string text;
    for (std::size_t i = 0; i < cues.size(); ++i)
        text += std::to_string(i + 1) + "\n" + Time(cues[i].start + shift) + " --> " +
                Time(cues[i].end + shift) + "\n" + cues[i].text + "\n\n";
    return text;
}

// ffmpeg, quiet, overwriting, with a still picture as input 0 when
// `picture` is set.
bool Ffmpeg(std::vector<std::string> arguments, bool picture = true)
{
    // -nostdin keeps ffmpeg from reading the test's standard input. -y overwrites files left by an
    // earlier run.
    std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel",
                                        "error",  "-nostdin",     "-y"};
    // When set, the lavfi colour source becomes input 0, so the caller's own -i inputs are
    // numbered from 1 and maps like "1:a" refer to them. This source never ends on its own, so
    // callers bound it with -t or -shortest.
    if (picture)
        for (const char* a : {"-f", "lavfi", "-i", "color=c=navy:s=64x48:r=5"})
            command.push_back(a);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return spoken::Run(command);
}

// How late `decoded` is against `source` (seconds, within +-0.1 s), by
// cross-correlation over one second from 0.5 s, where the talk speaks.
double Lag(const std::vector<float>& decoded, const std::vector<float>& source, int rate)
{
    // The search covers rate/10 samples each way, which is 0.1 s (2205 lags at 22050 Hz). The
    // window runs from rate/2 to rate/2 + rate, clipped to the source's length.
    const int reach = rate / 10;
    const std::size_t from = static_cast<std::size_t>(rate / 2);
    const std::size_t to = std::min<std::size_t>(source.size(), from + rate);
    int best = 0;
    double bestSum = -1.0;
    for (int lag = -reach; lag <= reach; ++lag) {
        double sum = 0.0;
        for (std::size_t i = from; i < to; ++i) {
            // A positive lag pairs source sample i with decoded sample i + lag, so a positive
            // result means the decoded audio is later. Decoded indexes outside the buffer add
            // nothing to the sum.
            const long j = static_cast<long>(i) + lag;
            if (j >= 0 && j < static_cast<long>(decoded.size()))
                sum += double(decoded[j]) * source[i];
        }
        // The strict comparison keeps the earliest lag when two sums are equal.
        if (sum > bestSum) {
            bestSum = sum;
            best = lag;
        }
    }
    // The lag is converted from samples to seconds. For example, a best lag of 1014 samples at
    // 22050 Hz gives 0.046 s.
    return best / double(rate);
}

// The talk's sentences: cut after every full stop.
std::vector<std::string> SplitAtFullStops(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '.' && (i + 1 == text.size() || text[i + 1] == ' ')) {
            out.push_back(text.substr(start, i + 1 - start));
            start = i + 2;
        }
    return out;
}

// The media every test reads, made once: a talk spoken by espeak-ng in two
// cues per sentence, its English and Japanese subtitles, and videos of it.
class MediaDecoderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The folder is owned through this raw pointer and deleted in TearDownTestSuite. Every
        // generated file lives under it.
        s_folder = new TempFolder("quillaby-media");
        const TempFolder& f = *s_folder;
        // s_talk holds the synthesized audio and each sentence's spoken span. The cues and the
        // expected placements below are built from those spans.
        s_talk = spoken::MakeTalk(kSentences, {0.6, 0.8, 0.8, 0.6}, "en-us", 160, 0.0);
        ASSERT_FALSE(s_talk.audio.samples.empty()) << "espeak-ng failed";
        ASSERT_TRUE(spoken::WriteWav(f / "talk.wav", s_talk.audio));
        // A tone of one second: the other language's audio track.
        ASSERT_TRUE(spoken::Run({"sox", "-n", "-r", "22050", "-b", "16", f / "tone.wav", "synth",
                                 "1.0", "sine", "440", "vol", "0.5"}));
        // Left the talk, right the talk quieter: a stereo track.
        ASSERT_TRUE(spoken::Run(
            {"sox", "-M", f / "talk.wav", "-v", "0.5", f / "talk.wav", f / "stereo.wav"}));
        // The English cues: the first sentence in two cues, the second and
        // third sentences' words shared across one cue boundary.
        const auto& spans = s_talk.sentences;
        // The first sentence is cut at the midpoint of its span, so a cue boundary falls inside
        // it. The "[MUSIC]" and "<i>" markup is there so the readers have something to tidy: the
        // subtitle test expects both gone.
        const double split0 = (spans[0].start + spans[0].end) / 2;
        s_english = {{spans[0].start, split0, "[MUSIC] Every morning I walk"},
                     {split0, spans[0].end, "to the <i>station</i>."},
                     {spans[1].start, spans[2].end, "The train is late. We wait."}};
        // The Japanese cues follow the English grouping: one cue for the first sentence and one
        // covering the second and third sentences.
        s_japanese = {{spans[0].start, spans[0].end, "毎朝、駅まで歩きます。"},
                      {spans[1].start, spans[2].end, "電車が遅れている。待とう。"}};
        WriteText(f / "talk.en.srt", Srt(s_english));
        WriteText(f / "shifted.en.srt", Srt(s_english, 0.4));
        WriteText(f / "talk.ja.srt", Srt(s_japanese));
        // The video length is the end of the last sentence plus 0.6 s. This bounds the endless
        // picture input.
        const std::string length = std::to_string(spans.back().end + 0.6);

        // talk.mp4 takes the picture as input 0, the talk as 1 and the two SRT files as 2 and 3.
        // The output streams are #0 video, #1 audio, #2 English mov_text and #3 Japanese, which
        // are the indexes the tests use.
        ASSERT_TRUE(Ffmpeg({"-i",
                            f / "talk.wav",
                            "-i",
                            f / "talk.en.srt",
                            "-i",
                            f / "talk.ja.srt",
                            "-map",
                            "0:v",
                            "-map",
                            "1:a",
                            "-map",
                            "2",
                            "-map",
                            "3",
                            "-t",
                            length,
                            "-c:v",
                            "libx264",
                            "-c:a",
                            "aac",
                            "-c:s",
                            "mov_text",
                            "-metadata:s:s:0",
                            "language=eng",
                            "-metadata:s:s:1",
                            "language=jpn",
                            f / "talk.mp4"}));
        // picture.sup is the picture-subtitle input. In talk.mkv the inputs are 0 picture, 1 talk,
        // 2 tone, 3 English SRT, 4 Japanese SRT and 5 sup. The maps put the tone first, so the
        // output streams are #0 video, #1 tone (jpn), #2 talk (eng, "Talk"), #3 subrip eng, #4 ass
        // jpn and #5 PGS eng.
        ASSERT_TRUE(spoken::WritePictureSubtitles(f / "picture.sup"));
        // Japanese audio first, English second; subrip, ASS and picture subtitles.
        ASSERT_TRUE(Ffmpeg({"-i",
                            f / "talk.wav",
                            "-i",
                            f / "tone.wav",
                            "-i",
                            f / "talk.en.srt",
                            "-i",
                            f / "talk.ja.srt",
                            "-i",
                            f / "picture.sup",
                            "-map",
                            "0:v",
                            "-map",
                            "2:a",
                            "-map",
                            "1:a",
                            "-map",
                            "3",
                            "-map",
                            "4",
                            "-map",
                            "5",
                            "-t",
                            length,
                            "-c:v",
                            "libx264",
                            "-c:a",
                            "aac",
                            "-c:s:0",
                            "subrip",
                            "-c:s:1",
                            "ass",
                            "-c:s:2",
                            "copy",
                            "-metadata:s:a:0",
                            "language=jpn",
                            "-metadata:s:a:1",
                            "language=eng",
                            "-metadata:s:a:1",
                            "title=Talk",
                            "-metadata:s:s:0",
                            "language=eng",
                            "-metadata:s:s:1",
                            "language=jpn",
                            "-metadata:s:s:2",
                            "language=eng",
                            f / "talk.mkv"}));
        // silent.mp4 is one second of picture with no audio stream. The tests use it for both the
        // no-audio case and the no-subtitles case.
        ASSERT_TRUE(Ffmpeg({"-t", "1", "-c:v", "libx264", f / "silent.mp4"}));
    }
    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static const std::vector<std::string> kSentences;
    // These statics are written only in SetUpTestSuite and read by every fixture test. They are
    // shared across tests, so no test may change them.
    static TempFolder* s_folder;
    static spoken::Talk s_talk;
    static std::vector<SubtitleCue> s_english;
    static std::vector<SubtitleCue> s_japanese;
};

// Each sentence ends with a full stop and no trailing space, so SplitAtFullStops returns exactly
// these three strings from their joined text.
const std::vector<std::string> MediaDecoderTest::kSentences = {
    "Every morning I walk to the station.", "The train is late.", "We wait."};
TempFolder* MediaDecoderTest::s_folder = nullptr;
spoken::Talk MediaDecoderTest::s_talk;
std::vector<SubtitleCue> MediaDecoderTest::s_english;
std::vector<SubtitleCue> MediaDecoderTest::s_japanese;

} // namespace

TEST(MediaDecoderRules, SendsEachFileThroughOneReader)
{
    // Plain audio extensions go to another reader, matched without regard to case ("b.FLAC"). Only
    // the file's own name counts, so "dir.mp4/g.wav" is still a WAV.
    for (const char* path :
         {"a.wav", "b.FLAC", "c.ogg", "d.opus", "e.mp3", "f.aiff", "dir.mp4/g.wav"})
        EXPECT_FALSE(UsesMediaDecoder(path)) << path;
    // Containers, audio-only container formats, files without an extension and a bare name like
    // "wav" all go to the media decoder.
    for (const char* path :
         {"a.mp4", "b.MKV", "c.webm", "d.mov", "e.avi", "f.m4a", "g.aac", "noext", "wav"})
        EXPECT_TRUE(UsesMediaDecoder(path)) << path;
}

TEST(MediaDecoderRules, MatchesLanguageTagsInEitherForm)
{
    struct Case {
        const char* tag;
        const char* wanted;
        bool matches;
    };
    // Two- and three-letter codes match each other, and region suffixes after '-' or '_' are
    // ignored in any case. An empty tag, "und" and full language names never match.
    const Case cases[] = {{"en", "en", true},    {"eng", "en", true},  {"en-US", "eng", true},
                          {"EN_gb", "en", true}, {"jpn", "ja", true},  {"ja", "en", false},
                          {"", "en", false},     {"und", "en", false}, {"english", "en", false}};
    for (const Case& c : cases)
        EXPECT_EQ(LanguageMatches(c.tag, c.wanted), c.matches) << c.tag << " / " << c.wanted;

    using K = MediaStream::Kind;
    const auto stream = [](int index, K kind, const char* language) {
        MediaStream s;
        s.index = index;
        s.kind = kind;
        s.language = language;
        return s;
    };
    const std::vector<MediaStream> streams = {stream(0, K::Video, ""), stream(1, K::Audio, "jpn"),
                                              stream(2, K::Audio, "eng"),
                                              stream(3, K::Subtitle, "eng")};
    // Expected rules: a language match wins, and "fr", which has no match, falls back to the first
    // audio stream (#1). An explicit index overrides the language when it names an audio stream. A
    // non-audio index (#3), an absent one (#9), or a list with no audio gives -1.
    EXPECT_EQ(ChooseAudioStream(streams, "en"), 2);
    EXPECT_EQ(ChooseAudioStream(streams, "ja"), 1);
    EXPECT_EQ(ChooseAudioStream(streams, "fr"), 1);
    EXPECT_EQ(ChooseAudioStream(streams, "en", 1), 1);
    EXPECT_EQ(ChooseAudioStream(streams, "en", 3), -1);
    EXPECT_EQ(ChooseAudioStream(streams, "en", 9), -1);
    EXPECT_EQ(ChooseAudioStream({streams[0], streams[3]}, "en"), -1);
}

TEST_F(MediaDecoderTest, ListsStreamsWithKindCodecAndLanguage)
{
    std::vector<MediaStream> streams;
    std::string error;
    ASSERT_TRUE(ListMediaStreams(*s_folder / "talk.mkv", streams, error)) << error;
    using K = MediaStream::Kind;
    struct Expected {
        K kind;
        const char* codec;
        const char* language;
        bool image;
    };
    const Expected expected[] = {
        {K::Video, "h264", "", false},      {K::Audio, "aac", "jpn", false},
        {K::Audio, "aac", "eng", false},    {K::Subtitle, "subrip", "eng", false},
        {K::Subtitle, "ass", "jpn", false}, {K::Subtitle, "hdmv_pgs_subtitle", "eng", true},
    };
    ASSERT_EQ(streams.size(), std::size(expected));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        SCOPED_TRACE(i);
        // Stream indexes must equal their positions in the container's order, which the MKV's map
        // order fixes.
        EXPECT_EQ(streams[i].index, static_cast<int>(i));
        EXPECT_EQ(streams[i].kind, expected[i].kind);
        EXPECT_EQ(streams[i].codec, expected[i].codec);
        EXPECT_EQ(streams[i].language, expected[i].language);
        EXPECT_EQ(streams[i].imageSubtitle, expected[i].image);
    }
    EXPECT_EQ(streams[2].title, "Talk");
    // Stream #2 is the English talk, so its rate is the one the talk was written at.
    EXPECT_EQ(streams[2].sampleRate, 22050);
    // The description lists the index, kind, codec and language, the title in corner brackets,
    // then rate and channels. A picture subtitle stream is marked in its kind and shows no rate or
    // channels.
    EXPECT_EQ(DescribeStream(streams[2]), "#2 音声 aac 言語 eng「Talk」 22050 Hz 1 ch");
    EXPECT_EQ(DescribeStream(streams[5]), "#5 字幕（画像） hdmv_pgs_subtitle 言語 eng");
    // The English subtitles are the text stream, not the picture one.
    EXPECT_EQ(ChooseSubtitleStream(streams, "en"), 3);
    // Japanese resolves to the ASS stream. Unlike audio, an unmatched language ("fr") gets no
    // fallback.
    EXPECT_EQ(ChooseSubtitleStream(streams, "ja"), 4);
    EXPECT_EQ(ChooseSubtitleStream(streams, "fr"), -1);
}

// The talk in the containers learners' videos come in, decoded whole and
// compared with what went in: PCM sample by sample, lossy codecs by length
// and level.
TEST_F(MediaDecoderTest, DecodesTheAudioOfEachContainer)
{
    const TempFolder& f = *s_folder;
    const int rate = s_talk.audio.sampleRate;
    // The 16-bit samples are scaled by 1/32768 into the float range the decoder returns.
    std::vector<float> mono(s_talk.audio.samples.begin(), s_talk.audio.samples.end());
    for (float& s : mono)
        s /= 32768.0f;
    // The stereo file's two channels (the talk, and the talk at half) mixed.
    std::vector<float> mix(mono);
    // Left is x and right is 0.5x, so averaging the two channels to mono gives 0.75x. The test
    // therefore expects channels to be mixed by averaging.
    for (float& s : mix)
        s *= 0.75f;
    struct Case {
        const char* file;
        const char* from;
        std::vector<std::string> codecs;
        int outputRate;
        bool lossless;
    };
    // An outputRate of 0 keeps the decoder's native rate, while the m4a case asks for resampling
    // to 16000 Hz. A null `from` reuses talk.mp4 from setup instead of building the file here.
    const Case cases[] = {
        {"pcm.mkv", "stereo.wav", {"-c:v", "libx264", "-c:a", "pcm_s16le"}, 0, true},
        {"float.mov", "talk.wav", {"-c:v", "libx264", "-c:a", "pcm_f32le"}, 0, true},
        {"talk.mp4", nullptr, {}, 0, false},
        {"opus.webm", "stereo.wav", {"-c:v", "libvpx", "-c:a", "libopus"}, 0, false},
        {"mp3.avi", "talk.wav", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, 0, false},
        {"talk.m4a", "talk.wav", {"-c:a", "aac"}, 16000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.from != nullptr) {
            std::vector<std::string> arguments = {"-i", f / c.from};
            // The m4a is audio only, so it gets no picture. For the others, the picture is input
            // 0, the source is 1:a, and -shortest stops the picture when the audio ends.
            const bool picture = std::string(c.file) != "talk.m4a";
            if (picture)
                arguments.insert(arguments.end(), {"-map", "0:v", "-map", "1:a", "-shortest"});
            arguments.insert(arguments.end(), c.codecs.begin(), c.codecs.end());
            arguments.push_back(f / c.file);
            ASSERT_TRUE(Ffmpeg(arguments, picture));
        }
        MediaDecoder decoder;
        MediaDecodeOptions options;
        options.outputRate = c.outputRate;
        ASSERT_TRUE(decoder.Open(f / c.file, options)) << decoder.Error();
        const int outRate = c.outputRate > 0 ? c.outputRate : decoder.SampleRate();
        EXPECT_EQ(decoder.SampleRate(), outRate);
        const std::vector<float> read = ReadAll(decoder);
        EXPECT_TRUE(decoder.Error().empty()) << decoder.Error();
        const std::vector<float>& expected =
            std::string(c.from ? c.from : "") == "stereo.wav" ? mix : mono;
        // Lossless files must match sample by sample within 1e-4 over the whole source, though the
        // decoder may return extra trailing samples.
        if (c.lossless) {
            ASSERT_EQ(decoder.SampleRate(), rate);
            ASSERT_GE(read.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                ASSERT_NEAR(read[i], expected[i], 1e-4) << "sample " << i;
        } else {
            // Lossy files are checked only by duration, within 0.1 s, and by RMS level, within 15
            // percent of the source's.
            EXPECT_NEAR(read.size() / double(outRate), expected.size() / double(rate), 0.1);
            EXPECT_NEAR(Rms(read), Rms(expected), 0.15 * Rms(expected));
        }
        // For progress: the container's length, which the picture may make longer.
        EXPECT_GE(decoder.DeclaredFrames(), 0.95 * read.size());
        // The declared length may exceed the decoded audio, up to three times, but must not fall
        // more than 5 percent short of it.
        EXPECT_LE(decoder.DeclaredFrames(), 3.0 * read.size());
    }
}

// Japanese audio (a one-second tone) comes first in the MKV, the English talk second.
TEST_F(MediaDecoderTest, DecodesTheStreamChosenByLanguage)
{
    // This is the talk's duration in seconds, which is expected when the English stream is
    // decoded.
    const double talkSeconds = s_talk.audio.samples.size() / double(s_talk.audio.sampleRate);
    struct Case {
        const char* language;
        int stream;
        int chosen;
        double seconds;
    };
    // "en" picks #2, the whole talk. "ja" picks the one-second tone (#1). "fr" falls back to the
    // first audio stream. An explicit stream 1 overrides "en".
    const Case cases[] = {
        {"en", -1, 2, talkSeconds}, {"ja", -1, 1, 1.0}, {"fr", -1, 1, 1.0}, {"en", 1, 1, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.stream));
        MediaDecoder decoder;
        MediaDecodeOptions options;
        options.audioLanguage = c.language;
        options.audioStream = c.stream;
        ASSERT_TRUE(decoder.Open(*s_folder / "talk.mkv", options)) << decoder.Error();
        EXPECT_EQ(decoder.AudioStream(), c.chosen);
        EXPECT_NEAR(ReadAll(decoder).size() / double(decoder.SampleRate()), c.seconds, 0.1);
    }
}

TEST_F(MediaDecoderTest, StopsSoonAfterACancel)
{
    int polls = 0;
    MediaDecoder decoder;
    MediaDecodeOptions options;
    // The callback counts its polls and returns true from the 21st on. Decoding must check it
    // while reading and stop.
    options.cancel = [&] { return ++polls > 20; };
    ASSERT_TRUE(decoder.Open(*s_folder / "talk.mkv", options)) << decoder.Error();
    std::vector<float> block(256);
    std::size_t total = 0;
    // Reading goes on until ReadMono returns 0, which here should come from the cancel.
    while (const std::size_t n = decoder.ReadMono(block.data(), block.size()))
        total += n;
    EXPECT_TRUE(decoder.Cancelled());
    EXPECT_NE(decoder.Error().find("中止"), std::string::npos) << decoder.Error();
    // Stopped well before the end of the talk.
    EXPECT_LT(total, s_talk.audio.samples.size() / 2);

    std::vector<SubtitleCue> cues;
    std::string error;
    // ReadSubtitleStream takes a cancel callback as its last argument. One that is always true
    // must make it fail with the same cancellation wording.
    EXPECT_FALSE(ReadSubtitleStream(*s_folder / "talk.mkv", 3, cues, error, [] { return true; }));
    EXPECT_NE(error.find("中止"), std::string::npos) << error;
}

TEST_F(MediaDecoderTest, SaysWhyAFileGivesNoAudio)
{
    const TempFolder& f = *s_folder;
    // These are three kinds of unreadable input: text under a video extension, a zero-byte file,
    // and a directory named like a video.
    WriteText(f / "notes.mp4", "These are my notes, not a video.\n");
    WriteText(f / "empty.mkv", "");
    std::filesystem::create_directories(f / "folder.mp4");
    struct Case {
        std::string path;
        int stream;
        const char* says;
    };
    // Each error must name the file and contain the reason phrase for its case. Stream 3 in
    // talk.mkv is a subtitle, so asking for it as audio must fail.
    const Case cases[] = {
        {f / "silent.mp4", -1, "音声がありません"}, {f / "talk.mkv", 3, "#3は音声ではありません"},
        {f / "missing.mp4", -1, "見つかりません"},  {f / "empty.mkv", -1, "空のファイル"},
        {f / "folder.mp4", -1, "フォルダ"},         {f / "notes.mp4", -1, "読めません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        MediaDecoder decoder;
        MediaDecodeOptions options;
        options.audioStream = c.stream;
        EXPECT_FALSE(decoder.Open(c.path, options));
        EXPECT_NE(decoder.Error().find(std::filesystem::path(c.path).filename().string()),
                  std::string::npos)
            << decoder.Error();
        EXPECT_NE(decoder.Error().find(c.says), std::string::npos) << decoder.Error();
        float sample = 0.0f;
        // After a failed Open, reading yields no samples.
        EXPECT_EQ(decoder.ReadMono(&sample, 1), 0u);
    }
}

// The subtitle streams inside the videos read as the files they were made
// from; a picture stream is refused.
TEST_F(MediaDecoderTest, ReadsTextSubtitleStreamsAndRefusesPictures)
{
    const TempFolder& f = *s_folder;
    std::vector<SubtitleCue> english;
    std::vector<SubtitleCue> japanese;
    std::string error;
    // The SRT reader's output is the reference for the stream cues. The next checks show that it
    // removes "[MUSIC]" and the italic tags.
    ASSERT_TRUE(ReadSubtitleFile(f / "talk.en.srt", english, error)) << error;
    ASSERT_TRUE(ReadSubtitleFile(f / "talk.ja.srt", japanese, error)) << error;
    ASSERT_EQ(english.size(), 3u);
    EXPECT_EQ(english[0].text, "Every morning I walk");
    EXPECT_EQ(english[1].text, "to the station.");
    // The cues, less where the first sample lies, fall where the speech is
    // in the decoded audio (an MKV's AAC keeps its encoder delay: the
    // speech, and the cues with it, come 46 ms late there).
    std::vector<float> source(s_talk.audio.samples.begin(), s_talk.audio.samples.end());
    for (float& v : source)
        v /= 32768.0f;
    struct Case {
        const char* file;
        int audio;
        int stream;
        const std::vector<SubtitleCue>* expected;
    };
    // talk.mp4 has its audio at #1 and subtitles at #2 and #3. talk.mkv has the talk at #2 and
    // subtitles at #3 and #4.
    const Case cases[] = {{"talk.mp4", 1, 2, &english},
                          {"talk.mp4", 1, 3, &japanese},
                          {"talk.mkv", 2, 3, &english},
                          {"talk.mkv", 2, 4, &japanese}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(c.stream));
        MediaDecoder decoder;
        MediaDecodeOptions options;
        options.audioStream = c.audio;
        ASSERT_TRUE(decoder.Open(f / c.file, options)) << decoder.Error();
        // The lag is measured per container, so the check below allows each container's own audio
        // delay.
        const double lag = Lag(ReadAll(decoder), source, s_talk.audio.sampleRate);
        std::vector<SubtitleCue> cues;
        ASSERT_TRUE(ReadSubtitleStream(f / c.file, c.stream, cues, error)) << error;
        ASSERT_EQ(cues.size(), c.expected->size());
        for (std::size_t i = 0; i < cues.size(); ++i) {
            EXPECT_EQ(cues[i].text, (*c.expected)[i].text);
            // Cue starts are compared relative to the stream's first sample, plus the measured
            // lag, within 11 ms. Durations do not depend on the lag.
            const double start = cues[i].start - decoder.StartSeconds();
            EXPECT_NEAR(start, (*c.expected)[i].start + lag, 0.011);
            EXPECT_NEAR(cues[i].end - cues[i].start, (*c.expected)[i].end - (*c.expected)[i].start,
                        0.011);
        }
    }

    struct Refusal {
        const char* file;
        int stream;
        const char* says;
    };
    // Four cases are refused: a picture stream inside the MKV, a bare picture-subtitle file, an
    // audio stream, and an index that does not exist. Each error must name the file and give the
    // reason.
    const Refusal refusals[] = {{"talk.mkv", 5, "画像の字幕"},
                                {"picture.sup", 0, "画像の字幕"},
                                {"talk.mkv", 2, "字幕ではありません"},
                                {"talk.mkv", 9, "#9はありません"}};
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.file) + " #" + std::to_string(r.stream));
        std::vector<SubtitleCue> cues;
        EXPECT_FALSE(ReadSubtitleStream(f / r.file, r.stream, cues, error));
        EXPECT_NE(error.find(r.file), std::string::npos) << error;
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
    }
}

// From the video's own streams, and from a sidecar file 400 ms late, to the
// talk's sentences with their translations; each sentence's first placement
// covers where it is spoken, give or take a cue's time share (and the shift).
TEST_F(MediaDecoderTest, TurnsSubtitlesIntoPlacedSentencesWithTranslations)
{
    const TempFolder& f = *s_folder;
    std::vector<SubtitleCue> japanese;
    std::string error;
    // The Japanese cues from the MKV's ASS stream serve as the translations in both cases.
    ASSERT_TRUE(ReadSubtitleStream(f / "talk.mkv", 4, japanese, error)) << error;
    const std::vector<std::string> translations = {"毎朝、駅まで歩きます。", "電車が遅れている。",
                                                   "待とう。"};
    struct Case {
        const char* name;
        double shift;
    };
    // The English comes once from the MP4's own stream with no shift, and once from the sidecar
    // file written 0.4 s late.
    for (const Case& c : {Case{"talk.mp4 #2", 0.0}, Case{"shifted.en.srt", 0.4}}) {
        SCOPED_TRACE(c.name);
        std::vector<SubtitleCue> english;
        const bool read = c.shift == 0.0 ? ReadSubtitleStream(f / "talk.mp4", 2, english, error)
                                         : ReadSubtitleFile(f / c.name, english, error);
        ASSERT_TRUE(read) << error;
        // The cues are tidied, then cut at full stops, which must give back the three sentences.
        // PairTranslations must report 0.
        std::vector<CueSentence> sentences = CuesToSentences(TidyCues(english), SplitAtFullStops);
        ASSERT_EQ(sentences.size(), kSentences.size());
        EXPECT_EQ(PairTranslations(sentences, japanese), 0);
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(sentences[i].text, kSentences[i]);
            EXPECT_EQ(sentences[i].translation, translations[i]);
        }
        // The outer edges are the cues' edges; the second and third sentences
        // share a cue, so their boundary is placed inside it by characters
        // (the aligner moves it onto the pause).
        const auto& spans = s_talk.sentences;
        EXPECT_NEAR(sentences[0].start, spans[0].start + c.shift, 0.011);
        EXPECT_NEAR(sentences[0].end, spans[0].end + c.shift, 0.011);
        EXPECT_NEAR(sentences[1].start, spans[1].start + c.shift, 0.011);
        EXPECT_NEAR(sentences[2].end, spans[2].end + c.shift, 0.011);
        // The shared cue's inner boundary must fall strictly between the outer edges and keep the
        // two sentences in order.
        EXPECT_LT(sentences[1].end, sentences[2].start);
        EXPECT_GT(sentences[1].end, spans[1].start + c.shift);
        EXPECT_LT(sentences[2].start, spans[2].end + c.shift);
    }
}

// The script of a video with the subtitles chosen as the command line
// chooses them: files beside it first, then its streams, or as asked.
TEST_F(MediaDecoderTest, ReadsAVideosScriptFromTheSubtitlesChosen)
{
    namespace fs = std::filesystem;
    const TempFolder& f = *s_folder;
    // "bare" holds only the video. "beside" adds sidecar subtitles named after it, with the
    // English taken from the 0.4 s-late file.
    fs::create_directories(f / "bare");
    fs::create_directories(f / "beside");
    fs::copy_file(f / "talk.mp4", f / "bare/talk.mp4");
    fs::copy_file(f / "talk.mp4", f / "beside/talk.mp4");
    fs::copy_file(f / "shifted.en.srt", f / "beside/talk.en.srt");
    fs::copy_file(f / "talk.ja.srt", f / "beside/talk.ja.srt");
    struct Case {
        const char* name;
        std::string video;
        SubtitleChoice script;
        SubtitleChoice translation;
        const char* scriptFrom; // the end of its source, or the error's words
        const char* translationFrom;
        double start; // of the first sentence
    };
    const double first = s_talk.sentences[0].start;
    // Sidecar files win over streams, which shows as a first start 0.4 s later. An explicit stream
    // index or file path overrides both. A missing translation still succeeds with an empty
    // source. A start of 0 marks cases that must fail with the given words in the error.
    const Case cases[] = {
        {"streams", f / "bare/talk.mp4", {{}, -1, "en"}, {{}, -1, "ja"}, "#2", "#3", first},
        {"files beside",
         f / "beside/talk.mp4",
         {{}, -1, "en"},
         {{}, -1, "ja"},
         "talk.en.srt",
         "talk.ja.srt",
         first + 0.4},
        {"as asked",
         f / "beside/talk.mp4",
         {{}, 2, "en"},
         {f / "talk.ja.srt", -1, "ja"},
         "#2",
         "talk.ja.srt",
         first},
        {"no translation", f / "bare/talk.mp4", {{}, -1, "en"}, {{}, -1, "fr"}, "#2", "", first},
        {"no English", f / "bare/talk.mp4", {{}, -1, "fr"}, {{}, -1, "ja"}, "言語 fr", "", 0},
        {"no subtitles", f / "silent.mp4", {{}, -1, "en"}, {{}, -1, "ja"}, "見つかりません", "", 0},
        {"picture subtitles", f / "talk.mkv", {{}, 5, "en"}, {{}, -1, "ja"}, "画像の字幕", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoScriptRequest request;
        request.video = c.video;
        request.script = c.script;
        request.translation = c.translation;
        request.split = SplitAtFullStops;
        // The expected first start is c.start - 0.25, so sentence times are shifted by this audio
        // start.
        request.audioStartSeconds = 0.25;
        const VideoScript script = ReadVideoScript(request);
        const std::string from = c.scriptFrom;
        if (c.start == 0) {
            EXPECT_FALSE(script.ok);
            EXPECT_TRUE(script.sentences.empty());
            EXPECT_NE(script.error.find(from), std::string::npos) << script.error;
            continue;
        }
        ASSERT_TRUE(script.ok) << script.error;
        // The script source must end with the file name or the "#index" it came from.
        EXPECT_EQ(script.scriptSource.substr(script.scriptSource.size() - from.size()), from);
        const std::string translationFrom = c.translationFrom;
        // This guard keeps the substr below from throwing when the source is shorter than the
        // expected ending.
        ASSERT_GE(script.translationSource.size(), translationFrom.size());
        EXPECT_EQ(script.translationSource.substr(script.translationSource.size() -
                                                  translationFrom.size()),
                  translationFrom);
        ASSERT_EQ(script.sentences.size(), kSentences.size());
        EXPECT_EQ(script.sentences[2].text, kSentences[2]);
        // The third sentence's translation comes from the second Japanese cue, split at its full
        // stops. It is empty when no translation was found.
        EXPECT_EQ(script.sentences[2].translation, translationFrom.empty() ? "" : "待とう。");
        EXPECT_NEAR(script.sentences[0].start, c.start - 0.25, 0.011);
    }
}
