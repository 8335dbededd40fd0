#include "AudioFileReader.h"

#include <cmath>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sndfile.h>

#include "ImportText.h"
#include "MpegFrames.h"

struct AudioFileReader::File {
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
    unsigned char head[12] = {};
    const std::size_t got = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    const auto starts = [&](const char* magic) {
        return got >= std::strlen(magic) && std::memcmp(head, magic, std::strlen(magic)) == 0;
    };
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
    m_file.reset();
    m_path = path;
    m_error = importtext::PlainFileProblem(path, "音声ファイル");
    if (!m_error.empty())
        return false;
    SF_INFO info{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        m_error = LooksLikeAudio(path)
                      ? importtext::Quoted(path) + "は音声ファイルとして読めません（" +
                            sf_strerror(nullptr) + "）。"
                      : importtext::Quoted(path) +
                            "は取り込める録音ではありません（音声ファイルとして読めません。"
                            "知らない形式か、録音以外のファイルです）。";
        return false;
    }
    m_file = std::make_unique<File>();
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
    m_file->interleaved.resize(frames * channels);
    const sf_count_t got =
        sf_readf_float(m_file->handle, m_file->interleaved.data(), static_cast<sf_count_t>(frames));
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
    for (sf_count_t i = 0; i < got; ++i) {
        float sum = 0.0f;
        for (std::size_t c = 0; c < channels; ++c)
            sum += *in++;
        const float value = channels == 1 ? sum : sum * scale;
        if (std::isfinite(value)) {
            mono[i] = value;
        } else {
            mono[i] = 0.0f;
            ++m_nonFinite;
        }
    }
    m_framesRead += got;
    return static_cast<std::size_t>(got);
}
