#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The importer's door to FFmpeg's libraries (libavformat, libavcodec,
// libswresample): the audio of any container they read (MP4, MKV, WebM, MOV,
// AVI, and audio files: MP3, AAC/M4A, Opus, FLAC, WAV, ...), the list of a
// file's streams, and the cues of its text subtitle streams. Their headers
// appear in MediaDecoder.cpp only.
//
// One decoding door, by this rule: a file goes through exactly one reader,
// chosen by its name's extension, never by trying one then the other.
//   - `.wav .flac .ogg .oga .opus .mp3 .aif .aiff .aifc .au .snd .caf .w64
//     .rf64` go through AudioFileReader (libsndfile, with its checks of a
//     cut-off file);
//   - every other file (video containers, `.m4a .aac .wma .mka .webm`, and
//     names without an extension) goes through MediaDecoder.
// `UsesMediaDecoder` says which one a path takes. Both readers have the same
// shape (Open, SampleRate, Channels, DeclaredFrames, ReadMono, Error), so the
// import loop reads either.
//
// Video frames are never decoded: every stream but the chosen one is
// discarded at the demuxer, so its packets are dropped unread.

// True when `path` is read by MediaDecoder, false when by AudioFileReader.
bool UsesMediaDecoder(const std::string& path);

// True when the language tag `tag` (ISO 639-1 "en", ISO 639-2 "eng", with or
// without a region: "en-US", "en_GB") names the language `wanted` (either
// form). Case does not matter; an empty tag matches nothing.
bool LanguageMatches(const std::string& tag, const std::string& wanted);

struct MediaStream {
    enum class Kind { Audio, Video, Subtitle, Other };
    int index = 0; // the container's stream number
    Kind kind = Kind::Other;
    std::string codec;          // FFmpeg's codec name: "aac", "subrip", "hdmv_pgs_subtitle"
    std::string language;       // the stream's language tag as stored ("eng", "ja"), or empty
    std::string title;          // the stream's title tag, or empty
    bool imageSubtitle = false; // a subtitle stream of pictures (PGS, VobSub, DVB)
    // Audio streams only.
    int sampleRate = 0;
    int channels = 0;
    // A still picture (cover art) rather than moving video.
    bool stillPicture = false;
};

// Lists the streams of a media file. False, with `error` set, when the file
// cannot be opened as media.
bool ListMediaStreams(const std::string& path, std::vector<MediaStream>& streams,
                      std::string& error);

// One line describing a stream for a listing:
// "#1 音声 aac 言語 eng「Commentary」 48000 Hz 2 ch".
std::string DescribeStream(const MediaStream& stream);

// The audio stream to decode: `streamIndex` when it is an audio stream (a
// non-negative number that is not one gives -1), else the first audio stream
// whose language matches `language`, else the first audio stream; -1 when
// there is none.
int ChooseAudioStream(const std::vector<MediaStream>& streams, const std::string& language,
                      int streamIndex = -1);

// Polled while decoding; true stops the work (the read ends with a cancel
// message). Also polled while FFmpeg waits on the file.
using MediaCancel = std::function<bool()>;

struct MediaDecodeOptions {
    std::string audioLanguage = "en"; // see ChooseAudioStream
    int audioStream = -1;             // a stream number, or -1 to choose by language
    int outputRate = 0;               // Hz; 0 keeps the stream's own rate
    MediaCancel cancel;               // may be empty
};

// Reads the audio of a media file block by block, mixed to one channel (the
// mean of its channels), as float samples in full-scale units (-1 .. 1).
// A file of any length is never held whole. Every failure becomes a message
// that names the file and says why, in the program's language.
class MediaDecoder
{
public:
    MediaDecoder();
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Opens `path` and its chosen audio stream; false, with Error() set, when
    // the file cannot be read or holds no audio.
    bool Open(const std::string& path, const MediaDecodeOptions& options = {});
    // The stream that is decoded.
    int AudioStream() const { return m_stream; }
    // The rate of the samples ReadMono gives (the output rate when one was set).
    int SampleRate() const { return m_sampleRate; }
    int Channels() const { return m_channels; }
    // The length the container declares, in frames at SampleRate(); 0 when
    // it declares none. For progress only.
    long long DeclaredFrames() const { return m_declaredFrames; }

    // Where the first sample lies on the container's clock, in seconds: the
    // time of the first decoded frame once one is read, before that the
    // stream's declared start. Subtitle cues are on the container's clock, so
    // a cue at `t` lies at sample (t - StartSeconds()) * SampleRate().
    double StartSeconds() const { return m_startSeconds; }

    // Reads up to `frames` samples into `mono`. Returns how many were read;
    // 0 at the end, after a cancel or after a failure (then Error() says what
    // went wrong). A cancel is noticed within one packet's decoding.
    std::size_t ReadMono(float* mono, std::size_t frames);
    const std::string& Error() const { return m_error; }
    bool Cancelled() const { return m_cancelled; }

private:
    bool Fill();
    void Fail(const std::string& why);

    struct State;
    std::unique_ptr<State> m_state;
    MediaCancel m_cancel;
    std::string m_path;
    std::string m_error;
    int m_stream = -1;
    int m_sampleRate = 0;
    int m_channels = 0;
    long long m_declaredFrames = 0;
    double m_startSeconds = 0.0;
    bool m_started = false;
    bool m_cancelled = false;
};

// One subtitle cue: its time in seconds and its text. As FFmpeg's decoders
// give it, the text is an ASS dialogue text (styling in {\...} blocks, line
// breaks as \N); the speaker field of an ASS event is not part of it.
struct SubtitleCue {
    double start = 0.0;
    double end = 0.0;
    std::string text;
};

// Reads the cues of text subtitle stream `streamIndex` of a media file
// through FFmpeg's subtitle decoders, in the order they come, timed on the
// container's clock (see MediaDecoder::StartSeconds). Only that
// stream's packets are read. False, with `error` set, when the file cannot
// be read, the stream is not a subtitle stream, or it holds pictures (PGS,
// VobSub), which cannot become text.
bool DecodeSubtitleStream(const std::string& path, int streamIndex, std::vector<SubtitleCue>& cues,
                          std::string& error, const MediaCancel& cancel = {});

// Reads the cues of a subtitle file's text, already UTF-8, through FFmpeg's
// demuxer and decoder for `format` ("srt", "webvtt" or "ass"; "ass" reads
// SSA too). `path` names the file in messages. False, with `error` set, when
// the text cannot be read in that format.
bool DecodeSubtitleText(const std::string& utf8, const std::string& format, const std::string& path,
                        std::vector<SubtitleCue>& cues, std::string& error);
