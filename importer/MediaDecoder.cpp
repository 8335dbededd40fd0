/*
 * Reads audio and text subtitles from media files through FFmpeg. MediaDecoder::Open picks an
 * audio stream, opens its decoder and sets up a resampler that outputs interleaved float at the
 * chosen rate. ReadMono then pulls samples through Fill, which runs the read-packet, decode and
 * resample loop, and it averages the channels into mono. The subtitle functions open either a file
 * or text held in memory and decode one stream into cues timed in seconds. Cancellation is polled
 * inside FFmpeg's blocking calls and between packets, and every failure is reported as a message
 * for the learner.
 */
#include "MediaDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "ImportText.h"

namespace
{

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string AvError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The two-letter code of a tag: "eng" -> "en", "en-US" -> "en".
std::string BaseLanguage(const std::string& tag)
{
    // The tag is cut at its first '-' or '_' and lowercased, then mapped from three letters to
    // two. For example, "en-US" gives "en" and "ENG" gives "en". Codes missing from the table come
    // back unchanged, so "tha" matches only "tha", not "th".
    std::string base = Lower(tag.substr(0, tag.find_first_of("-_")));
    // ISO 639-2 codes (both the bibliographic and the terminology form) of
    // the languages a learner's material comes in.
    static const char* const kThreeToTwo[][2] = {
        {"eng", "en"}, {"jpn", "ja"}, {"fre", "fr"}, {"fra", "fr"}, {"ger", "de"},
        {"deu", "de"}, {"spa", "es"}, {"ita", "it"}, {"por", "pt"}, {"rus", "ru"},
        {"chi", "zh"}, {"zho", "zh"}, {"kor", "ko"}, {"dut", "nl"}, {"nld", "nl"}};
    for (const auto& pair : kThreeToTwo)
        if (base == pair[0])
            return pair[1];
    return base;
}

// Each deleter frees its FFmpeg object with that object's own release routine when the owning
// unique_ptr goes away.
struct FormatCloser {
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecCloser {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct SwrFree {
    void operator()(SwrContext* swr) const { swr_free(&swr); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;

int PollCancel(void* opaque)
{
    // A nonzero return tells FFmpeg to abort the blocking call it is in. An empty function, or one
    // that returns false, lets the call continue.
    const auto* cancel = static_cast<const MediaCancel*>(opaque);
    return (*cancel && (*cancel)()) ? 1 : 0;
}

// FFmpeg's own log lines would reach the terminal or the log unasked; what
// goes wrong reaches the learner as our message instead.
void QuietLibraries()
{
    static std::once_flag quiet;
    // call_once sets the log level only once per process, even when several threads open files at
    // the same time.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Opens a media file and reads its stream information. `cancel` (may point
// to an empty function) is polled while FFmpeg waits.
FormatPtr OpenFormat(const std::string& path, const MediaCancel* cancel, std::string& error)
{
    QuietLibraries();
    // A path that fails the plain-file check never reaches FFmpeg; the check builds the learner's
    // message itself.
    error = importtext::PlainFileProblem(path, "動画か音声のファイル");
    if (!error.empty())
        return nullptr;
    // The context is allocated before opening so that the interrupt callback is already in place
    // during avformat_open_input.
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        error = importtext::Quoted(path) + "を開くためのメモリが足りません。";
        return nullptr;
    }
    if (cancel != nullptr) {
        raw->interrupt_callback.callback = PollCancel;
        // The const_cast is needed only because opaque is a void pointer; PollCancel reads the
        // function through a const pointer.
        raw->interrupt_callback.opaque = const_cast<MediaCancel*>(cancel);
    }
    // On failure avformat_open_input frees the context and nulls `raw`. That is why `raw` is put
    // into a FormatPtr only after the open succeeds.
    int code = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    const auto stopped = [&] { return cancel != nullptr && *cancel && (*cancel)(); };
    // A failed open while cancel reports true counts as the user stopping, not as an unreadable
    // file.
    if (code < 0 && stopped()) {
        error = importtext::Cancelled();
        return nullptr;
    }
    if (code < 0) {
        error = importtext::Quoted(path) + "は動画・音声のファイルとして読めません（" +
                AvError(code) + "）。";
        return nullptr;
    }
    FormatPtr format(raw);
    code = avformat_find_stream_info(format.get(), nullptr);
    if (code < 0) {
        error = stopped() ? importtext::Cancelled()
                          : importtext::Quoted(path) + "の中身を調べられません（" + AvError(code) +
                                "）。";
        return nullptr;
    }
    return format;
}

std::string Tag(const AVStream* stream, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, key, nullptr, 0);
    // A missing key, or a key with no value, gives an empty string.
    return entry != nullptr && entry->value != nullptr ? entry->value : "";
}

MediaStream Describe(const AVStream* stream)
{
    MediaStream out;
    // `index` is the container's own stream number. ChooseAudioStream and the decoders select
    // streams by this number, not by position in a list.
    out.index = stream->index;
    const AVCodecParameters* parameters = stream->codecpar;
    out.codec = avcodec_get_name(parameters->codec_id);
    out.language = Tag(stream, "language");
    out.title = Tag(stream, "title");
    switch (parameters->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        out.kind = MediaStream::Kind::Audio;
        out.sampleRate = parameters->sample_rate;
        out.channels = parameters->ch_layout.nb_channels;
        break;
    case AVMEDIA_TYPE_VIDEO:
        out.kind = MediaStream::Kind::Video;
        // An attached picture, such as cover art, is a video stream that holds one still image.
        out.stillPicture = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        break;
    case AVMEDIA_TYPE_SUBTITLE: {
        out.kind = MediaStream::Kind::Subtitle;
        const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
        // Bitmap subtitle codecs carry pictures rather than text, so DecodeCues refuses streams
        // that use them.
        out.imageSubtitle =
            descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB) != 0;
        break;
    }
    // Other media types leave the kind at whatever a fresh MediaStream holds.
    default:
        break;
    }
    return out;
}

void DiscardAllBut(AVFormatContext* format, int keep)
{
    // AVDISCARD_ALL lets the demuxer drop the packets of every other stream. The readers still
    // check stream_index on each packet they receive.
    for (unsigned i = 0; i < format->nb_streams; ++i)
        format->streams[i]->discard =
            static_cast<int>(i) == keep ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
}

// A decoder for stream `index`, opened; null with `error` set on failure.
CodecPtr OpenDecoder(const AVStream* stream, const std::string& path, std::string& error)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        error = importtext::Quoted(path) + "の" + avcodec_get_name(stream->codecpar->codec_id) +
                " 形式は読めません（デコーダがありません）。";
        return nullptr;
    }
    CodecPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), stream->codecpar) < 0) {
        error = importtext::Quoted(path) + "のデコーダを用意できません。";
        return nullptr;
    }
    // The packet time base lets the decoder interpret packet timestamps, which matters for frame
    // timestamps such as best_effort_timestamp.
    context->pkt_timebase = stream->time_base;
    const int code = avcodec_open2(context.get(), codec, nullptr);
    if (code < 0) {
        error = importtext::Quoted(path) + "のデコーダを開けません（" + AvError(code) + "）。";
        return nullptr;
    }
    return context;
}

// The text of an ASS event line as FFmpeg's decoders give it:
// "ReadOrder,Layer,Style,Name,MarginL,MarginR,MarginV,Effect,Text".
std::string AssEventText(const char* ass)
{
    // Exactly eight commas are skipped, so commas inside the text survive. For example,
    // "3,0,Default,,0,0,0,,Hi, you" gives "Hi, you". A line with fewer than eight commas comes
    // back whole.
    const char* at = ass;
    for (int commas = 0; commas < 8; ++commas) {
        at = std::strchr(at, ',');
        if (at == nullptr)
            return ass;
        ++at;
    }
    return at;
}

// Decodes every packet of `format`'s stream `index` as subtitles.
bool DecodeCues(AVFormatContext* format, int index, const std::string& path,
                std::vector<SubtitleCue>& cues, std::string& error, const MediaCancel& cancel)
{
    const AVStream* stream = format->streams[index];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) {
        error = importtext::Quoted(path) + "のストリーム #" + std::to_string(index) +
                "は字幕ではありません。";
        return false;
    }
    // Bitmap subtitles are refused before any decoder is opened.
    if (Describe(stream).imageSubtitle) {
        error = importtext::Quoted(path) + "のストリーム #" + std::to_string(index) + "（" +
                avcodec_get_name(stream->codecpar->codec_id) +
                "）は画像の字幕なので、文字として読めません。文字の字幕（SRT・WebVTT・ASS など）を"
                "指定してください。";
        return false;
    }
    CodecPtr decoder = OpenDecoder(stream, path, error);
    if (!decoder)
        return false;
    DiscardAllBut(format, index);
    PacketPtr packet(av_packet_alloc());
    // `base` is the number of seconds per timestamp tick of this stream.
    const double base = av_q2d(stream->time_base);
    // Cues are appended as packets decode, so after a failure `cues` still holds the cues decoded
    // before it.
    cues.clear();
    int code = 0;
    while ((code = av_read_frame(format, packet.get())) >= 0) {
        // Cancellation is checked once per packet read.
        if (cancel && cancel()) {
            error = importtext::Cancelled();
            return false;
        }
        if (packet->stream_index != index) {
            av_packet_unref(packet.get());
            continue;
        }
        AVSubtitle subtitle{};
        int got = 0;
        const int used = avcodec_decode_subtitle2(decoder.get(), &subtitle, &got, packet.get());
        if (used >= 0 && got != 0) {
            // The start time comes from the pts, or else the dts, or else 0. For example, with a
            // time base of 1/1000, a pts of 12000 and a duration of 2500, the cue runs from 12.0
            // to 14.5 s, and the start is then shifted by start_display_time in milliseconds. When
            // the packet has no duration, the end comes from the display times instead: with
            // display times 0 and 3000, the end is 15.0 s.
            const int64_t pts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            const double start = pts != AV_NOPTS_VALUE ? pts * base : 0.0;
            double end = start + packet->duration * base;
            if (packet->duration <= 0)
                end = start + (subtitle.end_display_time - subtitle.start_display_time) / 1000.0;
            std::string text;
            for (unsigned r = 0; r < subtitle.num_rects; ++r) {
                const AVSubtitleRect* rect = subtitle.rects[r];
                std::string piece;
                // For an ASS rectangle only the text field of the event line is kept. Several
                // rectangles are joined with the two characters "\N".
                if (rect->type == SUBTITLE_ASS && rect->ass != nullptr)
                    piece = AssEventText(rect->ass);
                else if (rect->type == SUBTITLE_TEXT && rect->text != nullptr)
                    piece = rect->text;
                if (!piece.empty())
                    text += (text.empty() ? "" : "\\N") + piece;
            }
            // Trailing line breaks are trimmed, and a cue whose text ends up empty is dropped.
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
                text.pop_back();
            if (!text.empty())
                cues.push_back({start + subtitle.start_display_time / 1000.0, end, text});
            // The subtitle is freed only on this path, where the decoder actually filled it.
            avsubtitle_free(&subtitle);
        }
        av_packet_unref(packet.get());
    }
    // The loop stops at any negative code, and only end of file counts as success. Any other code
    // is reported as cancellation if cancel says so, and otherwise as a read error.
    if (code != AVERROR_EOF) {
        error = (cancel && cancel()) ? importtext::Cancelled()
                                     : importtext::Quoted(path) + "の字幕を読み取れません（" +
                                           AvError(code) + "）。";
        return false;
    }
    return true;
}

} // namespace

bool UsesMediaDecoder(const std::string& path)
{
    static const char* const kLibsndfile[] = {".wav", ".flac", ".ogg",  ".oga",  ".opus",
                                              ".mp3", ".aif",  ".aiff", ".aifc", ".au",
                                              ".snd", ".caf",  ".w64",  ".rf64"};
    // The extension is lowercased, so ".WAV" matches ".wav". A path with no extension yields an
    // empty string that matches no entry, so the result is true.
    const std::string extension = Lower(std::filesystem::path(path).extension().string());
    return std::none_of(std::begin(kLibsndfile), std::end(kLibsndfile),
                        [&](const char* e) { return extension == e; });
}

bool LanguageMatches(const std::string& tag, const std::string& wanted)
{
    // An empty tag never matches, even when `wanted` is empty too.
    if (tag.empty() || wanted.empty())
        return false;
    return BaseLanguage(tag) == BaseLanguage(wanted);
}

bool ListMediaStreams(const std::string& path, std::vector<MediaStream>& streams,
                      std::string& error)
{
    streams.clear();
    // No cancel callback is passed, so listing streams cannot be interrupted.
    const FormatPtr format = OpenFormat(path, nullptr, error);
    if (!format)
        return false;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        streams.push_back(Describe(format->streams[i]));
    return true;
}

std::string DescribeStream(const MediaStream& stream)
{
    // Builds one line per stream: the index, the kind, the codec, the language (a placeholder word
    // when it is unknown), the title if there is one, and the rate and channel count for audio
    // streams.
    std::string line = "#" + std::to_string(stream.index) + " ";
    switch (stream.kind) {
    case MediaStream::Kind::Audio:
        line += "音声";
        break;
    case MediaStream::Kind::Video:
        line += stream.stillPicture ? "静止画" : "映像";
        break;
    case MediaStream::Kind::Subtitle:
        line += stream.imageSubtitle ? "字幕（画像）" : "字幕";
        break;
    case MediaStream::Kind::Other:
        line += "その他";
        break;
    }
    line += " " + stream.codec;
    line += " 言語 " + (stream.language.empty() ? std::string("不明") : stream.language);
    if (!stream.title.empty())
        line += "「" + stream.title + "」";
    if (stream.kind == MediaStream::Kind::Audio)
        line += " " + std::to_string(stream.sampleRate) + " Hz " + std::to_string(stream.channels) +
                " ch";
    return line;
}

int ChooseAudioStream(const std::vector<MediaStream>& streams, const std::string& language,
                      int streamIndex)
{
    const auto isAudio = [](const MediaStream& s) { return s.kind == MediaStream::Kind::Audio; };
    // An explicit index takes priority and has no fallback. If the index names a non-audio stream,
    // or no stream at all, the result is -1.
    if (streamIndex >= 0) {
        for (const MediaStream& s : streams)
            if (s.index == streamIndex)
                return isAudio(s) ? s.index : -1;
        return -1;
    }
    // Without an explicit index, the first audio stream in the wanted language wins. Failing that,
    // the first audio stream wins; with no audio stream at all, the result is -1.
    for (const MediaStream& s : streams)
        if (isAudio(s) && LanguageMatches(s.language, language))
            return s.index;
    for (const MediaStream& s : streams)
        if (isAudio(s))
            return s.index;
    return -1;
}

struct MediaDecoder::State {
    FormatPtr format;
    CodecPtr codec;
    SwrPtr swr;
    // The packet and the frame are allocated once per Open and reused for every read.
    PacketPtr packet{av_packet_alloc()};
    FramePtr frame{av_frame_alloc()};
    // Converted samples not yet handed out, interleaved.
    std::vector<float> pending;
    // `pendingAt` is the index in `pending` of the next float not yet handed out.
    std::size_t pendingAt = 0;
    // `converted` is a scratch buffer for the resampler, resized for each frame.
    std::vector<float> converted;
    int channels = 0;
    // `inputDone` becomes true once the demuxer has hit end of file and the decoder has been sent
    // its flush packet.
    bool inputDone = false;
    // `flushed` becomes true once the resampler's held samples have been drained.
    bool flushed = false;
};

MediaDecoder::MediaDecoder() = default;
MediaDecoder::~MediaDecoder() = default;

void MediaDecoder::Fail(const std::string& why)
{
    // Dropping the state makes ReadMono stop, and the kept message makes it return 0.
    m_error = why;
    m_state.reset();
}

bool MediaDecoder::Open(const std::string& path, const MediaDecodeOptions& options)
{
    // Every field is reset at the start, so the same decoder can be opened again for another file.
    m_state.reset();
    m_path = path;
    m_error.clear();
    m_cancel = options.cancel;
    m_cancelled = false;
    m_stream = -1;
    auto state = std::make_unique<State>();
    // The interrupt callback keeps a pointer to m_cancel, which lives as
    // long as this decoder.
    state->format = OpenFormat(path, &m_cancel, m_error);
    if (!state->format)
        return false;
    AVFormatContext* format = state->format.get();
    std::vector<MediaStream> streams;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        streams.push_back(Describe(format->streams[i]));
    m_stream = ChooseAudioStream(streams, options.audioLanguage, options.audioStream);
    if (m_stream < 0) {
        // The message differs depending on whether a stream index was asked for or the file simply
        // has no audio.
        m_error = options.audioStream >= 0
                      ? importtext::Quoted(path) + "のストリーム #" +
                            std::to_string(options.audioStream) + "は音声ではありません。"
                      : importtext::Quoted(path) + "には音声がありません。";
        return false;
    }
    DiscardAllBut(format, m_stream);
    const AVStream* stream = format->streams[m_stream];
    state->codec = OpenDecoder(stream, path, m_error);
    if (!state->codec)
        return false;
    AVCodecContext* codec = state->codec.get();
    // At least one channel is assumed, so ReadMono never divides by zero and consumes at least one
    // float per frame.
    state->channels = std::max(1, codec->ch_layout.nb_channels);
    if (codec->sample_rate < 1) {
        m_error = importtext::Quoted(path) + "の音声の標本化周波数が分かりません。";
        return false;
    }
    // An outputRate of zero or below keeps the source rate.
    const int outRate = options.outputRate > 0 ? options.outputRate : codec->sample_rate;
    // Only the sample format (and the rate, when asked) changes here; the
    // channels are mixed to one below, as their mean.
    AVChannelLayout layout{};
    // A layout with unspecified order is replaced by the default layout for the same channel
    // count.
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&layout, state->channels);
    else
        av_channel_layout_copy(&layout, &codec->ch_layout);
    SwrContext* swr = nullptr;
    // The input and output use the same layout. Only the sample format changes, to packed float
    // with all channels in one interleaved buffer, and the rate changes when one was asked for.
    int code = swr_alloc_set_opts2(&swr, &layout, AV_SAMPLE_FMT_FLT, outRate, &layout,
                                   codec->sample_fmt, codec->sample_rate, 0, nullptr);
    // The local layout can be released at once because swr_alloc_set_opts2 keeps its own copy.
    av_channel_layout_uninit(&layout);
    // The context is stored before its result is checked, so a context that was allocated but
    // fails swr_init is still freed.
    state->swr.reset(swr);
    if (code < 0 || (code = swr_init(swr)) < 0) {
        m_error = importtext::Quoted(path) + "の音声を変換できません（" + AvError(code) + "）。";
        return false;
    }
    m_sampleRate = outRate;
    m_channels = state->channels;
    m_declaredFrames = 0;
    m_started = false;
    // This start time is provisional; Fill replaces it with the first decoded frame's timestamp.
    m_startSeconds =
        stream->start_time != AV_NOPTS_VALUE ? stream->start_time * av_q2d(stream->time_base) : 0.0;
    // The stream's own duration is preferred, then the container's, which is in AV_TIME_BASE
    // units; with neither, the value stays 0. For example, a duration of 441000 ticks at a time
    // base of 1/44100 is 10 s, which at 16000 Hz gives 160000 frames.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        m_declaredFrames =
            static_cast<long long>(stream->duration * av_q2d(stream->time_base) * outRate);
    else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        m_declaredFrames =
            static_cast<long long>(format->duration / double(AV_TIME_BASE) * outRate);
    // The state is installed only after every step has succeeded, so a failed Open leaves m_state
    // null.
    m_state = std::move(state);
    return true;
}

// Decodes until some samples are pending or the stream ends; false at the
// end or on failure.
bool MediaDecoder::Fill()
{
    State& s = *m_state;
    // The loop runs until `pending` has unread samples. Each pass does exactly one of these:
    // receive a frame, drain the resampler, or feed the decoder one packet.
    while (s.pendingAt >= s.pending.size()) {
        if (m_cancel && m_cancel()) {
            m_cancelled = true;
            Fail(importtext::Cancelled());
            return false;
        }
        int code = avcodec_receive_frame(s.codec.get(), s.frame.get());
        if (code == 0) {
            // Only the first frame with a timestamp sets the start time.
            if (!m_started && s.frame->best_effort_timestamp != AV_NOPTS_VALUE)
                m_startSeconds =
                    s.frame->best_effort_timestamp * av_q2d(s.format->streams[m_stream]->time_base);
            m_started = true;
            // swr_get_out_samples gives an upper bound on the output frames, including samples the
            // resampler is still holding.
            const int room = swr_get_out_samples(s.swr.get(), s.frame->nb_samples);
            s.converted.resize(static_cast<std::size_t>(std::max(room, 0)) * s.channels);
            auto* out = reinterpret_cast<uint8_t*>(s.converted.data());
            const int made = swr_convert(s.swr.get(), &out, room,
                                         const_cast<const uint8_t**>(s.frame->extended_data),
                                         s.frame->nb_samples);
            // The frame is released before `made` is checked, so the frame is ready for reuse on
            // every path.
            av_frame_unref(s.frame.get());
            if (made < 0) {
                Fail(importtext::Quoted(m_path) + "の音声を変換できません（" + AvError(made) +
                     "）。");
                return false;
            }
            // Only the `made` frames actually produced are copied, each as `channels` floats.
            s.pending.assign(s.converted.begin(),
                             s.converted.begin() + static_cast<std::ptrdiff_t>(made) * s.channels);
            s.pendingAt = 0;
            continue;
        }
        if (code == AVERROR_EOF) {
            // A second end of file means the stream is finished. The state is dropped but no error
            // is set, so ReadMono returns what it has read.
            if (s.flushed) {
                m_state.reset();
                return false;
            }
            // The resampler's held samples.
            s.flushed = true;
            // Converting with no input drains the resampler's remaining samples.
            const int room = swr_get_out_samples(s.swr.get(), 0);
            // If the resampler holds nothing, the next receive returns end of file again, and with
            // `flushed` set that ends the stream.
            if (room <= 0)
                continue;
            s.converted.resize(static_cast<std::size_t>(room) * s.channels);
            auto* out = reinterpret_cast<uint8_t*>(s.converted.data());
            const int made = swr_convert(s.swr.get(), &out, room, nullptr, 0);
            s.pending.assign(s.converted.begin(),
                             s.converted.begin() +
                                 static_cast<std::ptrdiff_t>(std::max(made, 0)) * s.channels);
            s.pendingAt = 0;
            continue;
        }
        // Any code other than a frame, end of file or "again" is fatal.
        if (code != AVERROR(EAGAIN)) {
            Fail(importtext::Quoted(m_path) + "の音声を読み取れません（" + AvError(code) + "）。");
            return false;
        }
        // The decoder wants more input.
        if (s.inputDone) {
            Fail(importtext::Quoted(m_path) + "の音声を読み取れません。");
            return false;
        }
        code = av_read_frame(s.format.get(), s.packet.get());
        if (code == AVERROR_EOF) {
            s.inputDone = true;
            // A null packet puts the decoder into draining mode. Later receives return its
            // remaining frames and then end of file.
            avcodec_send_packet(s.codec.get(), nullptr);
            continue;
        }
        if (code < 0) {
            // A read error while cancel reports true is taken as the cancellation, because an
            // interrupted FFmpeg call surfaces as an error.
            if (m_cancel && m_cancel()) {
                m_cancelled = true;
                Fail(importtext::Cancelled());
            } else {
                Fail(importtext::Quoted(m_path) + "を読み取れません（" + AvError(code) + "）。");
            }
            return false;
        }
        // Packets from other streams are only released, never sent to the decoder.
        if (s.packet->stream_index == m_stream) {
            // A damaged packet is skipped, as players do; the decoder says
            // so by an error code other than "again".
            code = avcodec_send_packet(s.codec.get(), s.packet.get());
            if (code < 0 && code != AVERROR(EAGAIN) && code != AVERROR_INVALIDDATA) {
                av_packet_unref(s.packet.get());
                Fail(importtext::Quoted(m_path) + "の音声を読み取れません（" + AvError(code) +
                     "）。");
                return false;
            }
        }
        av_packet_unref(s.packet.get());
    }
    return true;
}

std::size_t MediaDecoder::ReadMono(float* mono, std::size_t frames)
{
    std::size_t done = 0;
    // m_state is checked first because Fill dereferences it, and it becomes null at the end of the
    // stream or on failure.
    while (done < frames && m_state && Fill()) {
        State& s = *m_state;
        const std::size_t channels = static_cast<std::size_t>(s.channels);
        const std::size_t available = (s.pending.size() - s.pendingAt) / channels;
        const std::size_t take = std::min(available, frames - done);
        const float* in = s.pending.data() + s.pendingAt;
        const float scale = 1.0f / static_cast<float>(channels);
        for (std::size_t i = 0; i < take; ++i) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels; ++c)
                sum += *in++;
            // Each output sample is the mean of the channels in one frame. For example, stereo
            // values 0.5 and -0.1 give 0.2.
            mono[done + i] = channels == 1 ? sum : sum * scale;
        }
        s.pendingAt += take * channels;
        done += take;
    }
    // Samples read before a failure are dropped with it: the caller stops.
    return m_error.empty() ? done : 0;
}

bool DecodeSubtitleStream(const std::string& path, int streamIndex, std::vector<SubtitleCue>& cues,
                          std::string& error, const MediaCancel& cancel)
{
    cues.clear();
    // Cancellation is polled during the open as well as between packets. It is passed by address,
    // and the caller's function lives for the whole call.
    const FormatPtr format = OpenFormat(path, &cancel, error);
    if (!format)
        return false;
    // The index is checked before streams[] is read.
    if (streamIndex < 0 || streamIndex >= static_cast<int>(format->nb_streams)) {
        error = importtext::Quoted(path) + "にストリーム #" + std::to_string(streamIndex) +
                "はありません。";
        return false;
    }
    return DecodeCues(format.get(), streamIndex, path, cues, error, cancel);
}

namespace
{

struct MemoryText {
    const std::string* text = nullptr;
    std::size_t at = 0;
};

// The read callback copies the next part of the string, at most `size` bytes at a time, and
// reports end of file once everything has been consumed.
int ReadMemory(void* opaque, uint8_t* buffer, int size)
{
    auto* memory = static_cast<MemoryText*>(opaque);
    const std::size_t left = memory->text->size() - memory->at;
    if (left == 0)
        return AVERROR_EOF;
    const std::size_t take = std::min(left, static_cast<std::size_t>(size));
    std::memcpy(buffer, memory->text->data() + memory->at, take);
    memory->at += take;
    return static_cast<int>(take);
}

struct IoFree {
    void operator()(AVIOContext* io) const
    {
        // io->buffer is freed rather than the original pointer, because FFmpeg may replace the
        // buffer while reading.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

} // namespace

bool DecodeSubtitleText(const std::string& utf8, const std::string& format, const std::string& path,
                        std::vector<SubtitleCue>& cues, std::string& error)
{
    cues.clear();
    QuietLibraries();
    // The format is looked up by its FFmpeg demuxer name.
    const AVInputFormat* input = av_find_input_format(format.c_str());
    if (input == nullptr) {
        error = importtext::Quoted(path) + "の字幕形式 " + format + " は読めません。";
        return false;
    }
    // `memory` points to the caller's string; both outlive the I/O and format contexts made in
    // this function.
    MemoryText memory{&utf8, 0};
    constexpr int kBuffer = 16384;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    if (buffer == nullptr) {
        error = importtext::Quoted(path) + "を読むためのメモリが足りません。";
        return false;
    }
    std::unique_ptr<AVIOContext, IoFree> io(
        avio_alloc_context(buffer, kBuffer, 0, &memory, ReadMemory, nullptr, nullptr));
    if (!io) {
        // When no I/O context is created, IoFree never runs, so the buffer is freed here.
        av_free(buffer);
        error = importtext::Quoted(path) + "を読むためのメモリが足りません。";
        return false;
    }
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) {
        error = importtext::Quoted(path) + "を読むためのメモリが足りません。";
        return false;
    }
    raw->pb = io.get();
    // The custom I/O flag makes closing the format context leave `pb` alone. Because `context` is
    // declared after `io`, it is destroyed first and IoFree frees the I/O afterwards.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // No URL is given, because all input arrives through `pb`.
    int code = avformat_open_input(&raw, nullptr, input, nullptr);
    if (code < 0) {
        error =
            importtext::Quoted(path) + "は字幕ファイルとして読めません（" + AvError(code) + "）。";
        return false;
    }
    const FormatPtr context(raw);
    code = avformat_find_stream_info(context.get(), nullptr);
    if (code < 0 || context->nb_streams == 0) {
        error = importtext::Quoted(path) + "は字幕ファイルとして読めません。";
        return false;
    }
    // Text in memory holds a single stream, numbered 0, and its decoding is not cancellable.
    return DecodeCues(context.get(), 0, path, cues, error, {});
}
