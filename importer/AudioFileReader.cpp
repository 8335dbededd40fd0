/*
 * Reads a recording through libsndfile and mixes each block of frames to one channel, feeding the
 * library from a buffered file descriptor through its virtual I/O callbacks. Open checks the file
 * and opens it virtually, or by path when the descriptor cannot be opened. It refuses channel
 * counts or sample rates out of range and MPEG files cut inside a frame, and notes whether the
 * header claims more data than exists. ReadMono reads blocks into a reused interleaved buffer,
 * averages the channels, then zeroes and counts non-finite results. The first read that yields
 * nothing closes the file; after that ReadMono returns 0 until Open is called again.
 */
#include "AudioFileReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The file libsndfile reads, through one large buffer. Left to itself the
// library reads an MP3 a few bytes at a time (a frame's header, then the
// frame) with a seek between, each a system call; an hour of MP3 took
// millions of them.
class BufferedInput
{
public:
    BufferedInput() = default;
    ~BufferedInput()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    BufferedInput(const BufferedInput&) = delete;
    BufferedInput& operator=(const BufferedInput&) = delete;

    // The descriptor is kept even when fstat fails; the destructor closes it. The size found here
    // is what get_filelen reports.
    bool Open(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat status {
        };
        if (m_fd < 0 || ::fstat(m_fd, &status) != 0)
            return false;
        m_size = status.st_size;
        return true;
    }

    // The callbacks libsndfile calls with this object as its user data.
    static SF_VIRTUAL_IO Calls()
    {
        SF_VIRTUAL_IO calls{};
        // The lambdas capture nothing, so they convert to the plain function pointers
        // SF_VIRTUAL_IO needs. Each reaches this object through the user data passed to
        // sf_open_virtual. Writing always reports 0 bytes, since the file is only read.
        calls.get_filelen = [](void* self) { return static_cast<BufferedInput*>(self)->m_size; };
        calls.seek = [](sf_count_t offset, int whence, void* self) {
            return static_cast<BufferedInput*>(self)->Seek(offset, whence);
        };
        calls.read = [](void* out, sf_count_t count, void* self) {
            return static_cast<BufferedInput*>(self)->Read(static_cast<char*>(out), count);
        };
        calls.write = [](const void*, sf_count_t, void*) { return sf_count_t{0}; };
        calls.tell = [](void* self) { return static_cast<BufferedInput*>(self)->m_position; };
        return calls;
    }

private:
    static constexpr sf_count_t kBufferSize = 1 << 16;

    sf_count_t Seek(sf_count_t offset, int whence)
    {
        // Example: on a 1000-byte file, SEEK_END with offset -128 gives position 872. A position
        // past the end is accepted; a read there returns 0 bytes.
        const sf_count_t base = whence == SEEK_CUR ? m_position : (whence == SEEK_END ? m_size : 0);
        if (base + offset < 0)
            return -1;
        m_position = base + offset;
        return m_position;
    }

    // Bytes come from the buffer while the position lies inside it; otherwise the buffer is
    // refilled with up to 64 KiB from the position. Example: buffer at 0 holding 65536 bytes, 100
    // bytes asked at 65500: 36 are copied, the buffer refills from 65536, then 64 more are copied.
    // At end of file or on a read error, it returns the bytes copied so far.
    sf_count_t Read(char* out, sf_count_t count)
    {
        sf_count_t done = 0;
        while (done < count) {
            if (m_position >= m_bufferStart && m_position < m_bufferStart + m_filled) {
                const sf_count_t n = std::min(count - done, m_bufferStart + m_filled - m_position);
                std::memcpy(out + done, m_buffer.data() + (m_position - m_bufferStart),
                            static_cast<std::size_t>(n));
                done += n;
                m_position += n;
                continue;
            }
            const sf_count_t got = ReadAt(m_buffer.data(), kBufferSize, m_position);
            if (got <= 0)
                break;
            m_bufferStart = m_position;
            m_filled = got;
        }
        return done;
    }

    // pread is retried when interrupted by a signal; any other error returns -1, and end of file
    // returns 0.
    sf_count_t ReadAt(char* to, sf_count_t count, sf_count_t position) const
    {
        for (;;) {
            const ssize_t got = ::pread(m_fd, to, static_cast<std::size_t>(count), position);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }

    int m_fd = -1;
    sf_count_t m_size = 0;
    sf_count_t m_position = 0;
    std::vector<char> m_buffer = std::vector<char>(kBufferSize);
    sf_count_t m_bufferStart = 0;
    sf_count_t m_filled = 0;
};

} // namespace

#include "ImportText.h"
#include "MpegFrames.h"

// The destructor body closes the handle before the members are destroyed, so `input` is still
// alive for any callback sf_close makes.
struct AudioFileReader::File {
    BufferedInput input;
    SNDFILE* handle = nullptr;
    std::vector<float> interleaved;
    ~File()
    {
        if (handle != nullptr)
            sf_close(handle);
    }
};

AudioFileReader::AudioFileReader() = default;
AudioFileReader::~AudioFileReader() = default;

namespace
{

// True when the file begins as a container of recordings does; a file that
// does not is no recording at all, and the library's reason would mislead.
bool LooksLikeAudio(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    // Only 12 bytes are read. A signature longer than what the file holds never matches.
    unsigned char head[12] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    const auto starts = [&](const char* magic) {
        return got >= std::strlen(magic) && std::memcmp(head, magic, std::strlen(magic)) == 0;
    };
    // An MPEG frame sync: all eight bits of the first byte and the top three bits of the second
    // are set.
    const bool mpegSync = got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
    return mpegSync || starts("RIFF") || starts("RF64") || starts("FORM") || starts("fLaC") ||
           starts("OggS") || starts("ID3") || starts(".snd") || starts("caff") || starts("riff");
}

// True when libsndfile's log of the opening says the data chunk is shorter
// than its header claims ("data : 4294967040 (should be 44100)").
bool DataShorterThanHeader(SNDFILE* handle)
{
    std::vector<char> log(16384, '\0');
    sf_command(handle, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    const std::string text(log.data());
    std::size_t at = 0;
    // Each "data" in the log is checked with the rest of its line. The search moves on by 4 bytes,
    // so the next occurrence can be found, even on the same line.
    while ((at = text.find("data", at)) != std::string::npos) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? end : end - at);
        if (line.compare(0, 6, "data :") == 0 && line.find("(should be") != std::string::npos)
            return true;
        at += 4;
    }
    return false;
}

} // namespace

bool AudioFileReader::Open(const std::string& path)
{
    // The previous file is closed first, so a failed Open leaves no file open and ReadMono returns
    // 0.
    m_file.reset();
    m_path = path;
    m_error = importtext::PlainFileProblem(path, "音声ファイル");
    if (!m_error.empty())
        return false;
    auto file = std::make_unique<File>();
    SF_INFO info{};
    SF_VIRTUAL_IO calls = BufferedInput::Calls();
    // When the descriptor cannot be opened, libsndfile opens the path itself, and
    // sf_strerror(nullptr) reports its reason for the failed open.
    SNDFILE* handle = file->input.Open(path)
                          ? sf_open_virtual(&calls, SFM_READ, &info, &file->input)
                          : sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        m_error = LooksLikeAudio(path)
                      ? importtext::Quoted(path) + "は音声ファイルとして読めません（" +
                            sf_strerror(nullptr) + "）。"
                      : importtext::Quoted(path) +
                            "は取り込める録音ではありません（音声ファイルとして読めません。"
                            "知らない形式か、録音以外のファイルです）。";
        return false;
    }
    // m_file owns the handle before the checks below, so each m_file.reset() closes it through
    // ~File.
    m_file = std::move(file);
    m_file->handle = handle;
    if (info.channels < 1 || info.samplerate < 1) {
        m_error = importtext::Quoted(path) + "は音声ファイルとして読めません。";
        m_file.reset();
        return false;
    }
    if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate) {
        m_error = importtext::Quoted(path) + "の標本化周波数 " + std::to_string(info.samplerate) +
                  " Hz は扱えません（" + std::to_string(kMinSampleRate) + "〜" +
                  std::to_string(kMaxSampleRate) + " Hz の録音を取り込めます）。";
        m_file.reset();
        return false;
    }
    const bool mpeg = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (mpeg && CheckMpegEnd(path) == MpegEnd::CutInsideFrame) {
        m_error = importtext::Truncated(path);
        m_file.reset();
        return false;
    }
    m_sampleRate = info.samplerate;
    m_channels = info.channels;
    m_declaredFrames = info.frames;
    m_framesRead = 0;
    m_nonFinite = 0;
    m_headerClaimsMore = DataShorterThanHeader(handle);
    // An MP3 file's length is only an estimate unless it has a length tag.
    m_checkLength = !mpeg && info.seekable;
    return true;
}

std::size_t AudioFileReader::ReadMono(float* mono, std::size_t frames)
{
    if (!m_file)
        return 0;
    const std::size_t channels = static_cast<std::size_t>(m_channels);
    // The buffer holds frames × channels floats, e.g. 4096 frames of stereo take 8192.
    m_file->interleaved.resize(frames * channels);
    const sf_count_t got =
        sf_readf_float(m_file->handle, m_file->interleaved.data(), static_cast<sf_count_t>(frames));
    // An error and a clean end are told apart by sf_error. In both cases the file is closed, so
    // later calls return 0 and the error message stays.
    if (got <= 0) {
        if (sf_error(m_file->handle) != SF_ERR_NO_ERROR)
            m_error = importtext::Quoted(m_path) + "を読み取れません（" +
                      sf_strerror(m_file->handle) + "）。";
        else if (m_checkLength && m_framesRead < m_declaredFrames)
            m_error = importtext::Truncated(m_path);
        m_file.reset();
        return 0;
    }
    const float* in = m_file->interleaved.data();
    const float scale = 1.0f / static_cast<float>(channels);
    const auto count = static_cast<std::size_t>(got);
    // Mixed first and checked after, so that both loops run on whole vectors.
    if (channels == 1) {
        std::copy(in, in + count, mono);
    } else if (channels == 2) {
        for (std::size_t i = 0; i < count; ++i)
            mono[i] = (0.0f + in[2 * i] + in[2 * i + 1]) * scale;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels; ++c)
                sum += in[i * channels + c];
            mono[i] = sum * scale;
        }
    }
    // A non-finite sample in any channel makes the mixed frame non-finite. So each frame counts
    // once here, however many of its channels were bad.
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(mono[i])) {
            mono[i] = 0.0f;
            ++m_nonFinite;
        }
    }
    m_framesRead += got;
    return static_cast<std::size_t>(got);
}
