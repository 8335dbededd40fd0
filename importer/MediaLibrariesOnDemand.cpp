// FFmpeg's libraries loaded when MediaDecoder first calls them instead of
// when the program starts. Each FFmpeg function MediaDecoder calls is
// defined here and forwards to the library's own, found once by name; a
// program that links this file ahead of FFmpeg (with --as-needed) starts
// without FFmpeg and the seventy libraries it brings, some 13 MB resident.
// Should the libraries be missing, every call fails as FFmpeg reports a
// failure (a negative code, no object), so MediaDecoder says that the file
// cannot be read, and the reason is written to the standard error once.
//
// A function MediaDecoder starts to call must be added here, or FFmpeg is
// loaded at start again (a test of the window's program checks its
// libraries).

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

namespace
{

// Builds a soname of the form "lib<name>.so.<major>" from the major version in the headers this
// file is compiled against, so the library opened has the same major version as the declarations
// used here.
#define QUILLABY_SONAME(lib, major) "lib" #lib ".so." AV_STRINGIFY(major)

// One handle per library in load order (avutil, avcodec, avformat, swresample); an entry stays
// null when its library did not open.
struct Libraries {
    void* handles[4] = {};
};

// The libraries are opened on the first call from any wrapper, once for the process even under
// concurrent calls (std::call_once); every later call returns the same handles without trying
// again.
const Libraries& Loaded()
{
    static Libraries libraries;
    static std::once_flag once;
    std::call_once(once, [] {
        const char* const names[] = {
            QUILLABY_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR),
            QUILLABY_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR),
            QUILLABY_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR),
            QUILLABY_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR),
        };
        for (int i = 0; i < 4; ++i) {
            // RTLD_NOW binds every symbol as the library opens, so a library that cannot be
            // resolved fails here, where the reason is printed, rather than at some later call;
            // RTLD_LOCAL keeps its symbols out of the global lookup scope.
            libraries.handles[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
            if (libraries.handles[i] == nullptr) {
                // The other libraries are still tried after one fails; dlerror gives the reason
                // for this dlopen.
                std::fprintf(stderr, "quillaby: cannot load %s (%s); media files cannot be read\n",
                             names[i], dlerror());
            }
        }
    });
    return libraries;
}

// The library's own function `name`, or null when it cannot be found.
template <class Function> Function Real(const char* name)
{
    // Searches the handles in load order, skipping null ones; the first library that exports
    // `name` supplies it.
    for (void* handle : Loaded().handles) {
        if (void* found = handle ? dlsym(handle, name) : nullptr) {
            return reinterpret_cast<Function>(found);
        }
    }
    // Null when no library loaded or none exports `name`; each wrapper then takes its own failure
    // path.
    return nullptr;
}

} // namespace

// Found once per function, on its first call.
#define QUILLABY_REAL(name) static const auto real = Real<decltype(&name)>(#name)

// A negative AVERROR code, so any caller that treats a negative result as FFmpeg's failure treats
// an absent library the same way.
constexpr int kMissing = AVERROR(ENOSYS);

int av_channel_layout_copy(AVChannelLayout* dst, const AVChannelLayout* src)
{
    // The function-local static makes the lookup run only on the first call of this wrapper, with
    // initialisation that is thread-safe by the language's rules; a null result is kept and never
    // looked up again.
    QUILLABY_REAL(av_channel_layout_copy);
    return real ? real(dst, src) : kMissing;
}

// Functions that return nothing simply do nothing when the library is absent, leaving `layout` as
// it was.
void av_channel_layout_default(AVChannelLayout* layout, int channels)
{
    QUILLABY_REAL(av_channel_layout_default);
    if (real) {
        real(layout, channels);
    }
}

void av_channel_layout_uninit(AVChannelLayout* layout)
{
    QUILLABY_REAL(av_channel_layout_uninit);
    if (real) {
        real(layout);
    }
}

AVDictionaryEntry* av_dict_get(const AVDictionary* m, const char* key,
                               const AVDictionaryEntry* prev, int flags)
{
    QUILLABY_REAL(av_dict_get);
    // Null, as when the key is not in the dictionary.
    return real ? real(m, key, prev, flags) : nullptr;
}

const AVInputFormat* av_find_input_format(const char* shortName)
{
    QUILLABY_REAL(av_find_input_format);
    return real ? real(shortName) : nullptr;
}

AVFrame* av_frame_alloc()
{
    QUILLABY_REAL(av_frame_alloc);
    return real ? real() : nullptr;
}

void av_frame_free(AVFrame** frame)
{
    QUILLABY_REAL(av_frame_free);
    if (real) {
        real(frame);
    }
}

void av_frame_unref(AVFrame* frame)
{
    QUILLABY_REAL(av_frame_unref);
    if (real) {
        real(frame);
    }
}

void av_free(void* ptr)
{
    QUILLABY_REAL(av_free);
    if (real) {
        real(ptr);
    }
}

// av_freep takes the address of the pointer to free, passed through unchanged.
void av_freep(void* ptr)
{
    QUILLABY_REAL(av_freep);
    if (real) {
        real(ptr);
    }
}

void av_log_set_level(int level)
{
    QUILLABY_REAL(av_log_set_level);
    if (real) {
        real(level);
    }
}

void* av_malloc(size_t size)
{
    QUILLABY_REAL(av_malloc);
    return real ? real(size) : nullptr;
}

AVPacket* av_packet_alloc()
{
    QUILLABY_REAL(av_packet_alloc);
    return real ? real() : nullptr;
}

void av_packet_free(AVPacket** packet)
{
    QUILLABY_REAL(av_packet_free);
    if (real) {
        real(packet);
    }
}

void av_packet_unref(AVPacket* packet)
{
    QUILLABY_REAL(av_packet_unref);
    if (real) {
        real(packet);
    }
}

int av_read_frame(AVFormatContext* s, AVPacket* packet)
{
    QUILLABY_REAL(av_read_frame);
    return real ? real(s, packet) : kMissing;
}

// Without the library, this still fills `buffer` with a readable reason, so a message built from
// an error code names the cause.
int av_strerror(int error, char* buffer, size_t size)
{
    QUILLABY_REAL(av_strerror);
    if (real) {
        return real(error, buffer, size);
    }
    // snprintf truncates to `size` and terminates the text; 0 is returned, as for a known code.
    std::snprintf(buffer, size, "FFmpeg's libraries could not be loaded");
    return 0;
}

AVCodecContext* avcodec_alloc_context3(const AVCodec* codec)
{
    QUILLABY_REAL(avcodec_alloc_context3);
    return real ? real(codec) : nullptr;
}

int avcodec_decode_subtitle2(AVCodecContext* context, AVSubtitle* subtitle, int* got,
                             AVPacket* packet)
{
    QUILLABY_REAL(avcodec_decode_subtitle2);
    return real ? real(context, subtitle, got, packet) : kMissing;
}

const AVCodecDescriptor* avcodec_descriptor_get(enum AVCodecID id)
{
    QUILLABY_REAL(avcodec_descriptor_get);
    return real ? real(id) : nullptr;
}

const AVCodec* avcodec_find_decoder(enum AVCodecID id)
{
    QUILLABY_REAL(avcodec_find_decoder);
    return real ? real(id) : nullptr;
}

void avcodec_free_context(AVCodecContext** context)
{
    QUILLABY_REAL(avcodec_free_context);
    if (real) {
        real(context);
    }
}

// A fixed "unknown" keeps stream listings and messages printable when the library is absent.
const char* avcodec_get_name(enum AVCodecID id)
{
    QUILLABY_REAL(avcodec_get_name);
    return real ? real(id) : "unknown";
}

int avcodec_open2(AVCodecContext* context, const AVCodec* codec, AVDictionary** options)
{
    QUILLABY_REAL(avcodec_open2);
    return real ? real(context, codec, options) : kMissing;
}

int avcodec_parameters_to_context(AVCodecContext* codec, const AVCodecParameters* parameters)
{
    QUILLABY_REAL(avcodec_parameters_to_context);
    return real ? real(codec, parameters) : kMissing;
}

int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame)
{
    QUILLABY_REAL(avcodec_receive_frame);
    return real ? real(context, frame) : kMissing;
}

int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet)
{
    QUILLABY_REAL(avcodec_send_packet);
    return real ? real(context, packet) : kMissing;
}

AVFormatContext* avformat_alloc_context()
{
    QUILLABY_REAL(avformat_alloc_context);
    return real ? real() : nullptr;
}

void avformat_close_input(AVFormatContext** s)
{
    QUILLABY_REAL(avformat_close_input);
    if (real) {
        real(s);
    }
}

int avformat_find_stream_info(AVFormatContext* context, AVDictionary** options)
{
    QUILLABY_REAL(avformat_find_stream_info);
    return real ? real(context, options) : kMissing;
}

int avformat_open_input(AVFormatContext** ps, const char* url, const AVInputFormat* format,
                        AVDictionary** options)
{
    QUILLABY_REAL(avformat_open_input);
    return real ? real(ps, url, format, options) : kMissing;
}

AVIOContext* avio_alloc_context(unsigned char* buffer, int size, int writeFlag, void* opaque,
                                int (*readPacket)(void*, uint8_t*, int),
                                int (*writePacket)(void*, uint8_t*, int),
                                int64_t (*seek)(void*, int64_t, int))
{
    QUILLABY_REAL(avio_alloc_context);
    return real ? real(buffer, size, writeFlag, opaque, readPacket, writePacket, seek) : nullptr;
}

void avio_context_free(AVIOContext** s)
{
    QUILLABY_REAL(avio_context_free);
    if (real) {
        real(s);
    }
}

void avsubtitle_free(AVSubtitle* subtitle)
{
    QUILLABY_REAL(avsubtitle_free);
    if (real) {
        real(subtitle);
    }
}

// When absent, `*ps` is left as the caller set it and the failure code is returned.
int swr_alloc_set_opts2(SwrContext** ps, AVChannelLayout* outLayout, enum AVSampleFormat outFormat,
                        int outRate, AVChannelLayout* inLayout, enum AVSampleFormat inFormat,
                        int inRate, int logOffset, void* logContext)
{
    QUILLABY_REAL(swr_alloc_set_opts2);
    return real ? real(ps, outLayout, outFormat, outRate, inLayout, inFormat, inRate, logOffset,
                       logContext)
                : kMissing;
}

int swr_convert(SwrContext* s, uint8_t** out, int outCount, const uint8_t** in, int inCount)
{
    QUILLABY_REAL(swr_convert);
    return real ? real(s, out, outCount, in, inCount) : kMissing;
}

void swr_free(SwrContext** s)
{
    QUILLABY_REAL(swr_free);
    if (real) {
        real(s);
    }
}

// A negative sample count, the same sign FFmpeg uses for a failure.
int swr_get_out_samples(SwrContext* s, int inSamples)
{
    QUILLABY_REAL(swr_get_out_samples);
    return real ? real(s, inSamples) : kMissing;
}

int swr_init(SwrContext* s)
{
    QUILLABY_REAL(swr_init);
    return real ? real(s) : kMissing;
}
