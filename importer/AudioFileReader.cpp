#include "AudioFileReader.h"

#include <cmath>

#include <cerrno>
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

// Why `path` cannot be opened for reading as a plain file, or empty.
std::string PlainFileProblem(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        return importtext::Quoted(path) + "が見つかりません。";
    if (fs::is_directory(status))
        return importtext::Quoted(path) + "はフォルダです。音声ファイルを指定してください。";
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return importtext::Quoted(path) + "を開けません（" + std::strerror(errno) + "）。";
    const int first = std::fgetc(file);
    std::fclose(file);
    if (first == EOF)
        return importtext::Quoted(path) + "は空のファイルです。";
    return {};
}

} // namespace

bool AudioFileReader::Open(const std::string& path)
{
    m_file.reset();
    m_path = path;
    m_error = PlainFileProblem(path);
    if (!m_error.empty())
        return false;
    SF_INFO info{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (handle == nullptr) {
        m_error = importtext::Quoted(path) + "は音声ファイルとして読めません（" +
                  sf_strerror(nullptr) + "）。";
        return false;
    }
    m_file = std::make_unique<File>();
    m_file->handle = handle;
    if (info.channels < 1 || info.samplerate < 1) {
        m_error = importtext::Quoted(path) + "は音声ファイルとして読めません。";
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
        // A float file may hold NaN or infinities (or overflow the sum):
        // no sound has them, and nothing after this may meet them.
        mono[i] = std::isfinite(value) ? value : 0.0f;
    }
    m_framesRead += got;
    return static_cast<std::size_t>(got);
}
