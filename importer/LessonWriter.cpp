#include "LessonWriter.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace
{

void Put16(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void Put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The one header layout the lesson reader accepts: RIFF, WAVE, a 16-byte
// PCM format chunk, then the data chunk.
std::vector<unsigned char> WaveHeader(long long samples, int rate)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples * 2);
    std::vector<unsigned char> header = {'R', 'I', 'F', 'F'};
    Put32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(header, 16);
    Put16(header, 1); // PCM
    Put16(header, 1); // mono
    Put32(header, static_cast<std::uint32_t>(rate));
    Put32(header, static_cast<std::uint32_t>(rate) * 2);
    Put16(header, 2);
    Put16(header, 16);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    Put32(header, dataBytes);
    return header;
}

// Little-endian bytes of the samples, whatever the machine's order.
void ToBytes(const int16_t* samples, std::size_t count, std::vector<unsigned char>& bytes)
{
    bytes.resize(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
}

} // namespace

LessonWriter::LessonWriter() = default;
LessonWriter::~LessonWriter() = default;

std::string LessonWriter::Stem(int index, int count)
{
    const std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
    std::string number = std::to_string(index + 1);
    return std::string(width > number.size() ? width - number.size() : 0, '0') + number;
}

bool LessonWriter::Fail(int code)
{
    m_errorCode = code;
    m_wave.reset();
    return false;
}

bool LessonWriter::Begin(const std::filesystem::path& folder, const std::string& stem,
                         long long samples, int rate)
{
    m_folder = folder;
    m_stem = stem;
    m_wave.reset(std::fopen((folder / (stem + ".wav")).c_str(), "wb"));
    if (!m_wave)
        return Fail(errno);
    const std::vector<unsigned char> header = WaveHeader(samples, rate);
    if (std::fwrite(header.data(), 1, header.size(), m_wave.get()) != header.size())
        return Fail(errno);
    return true;
}

bool LessonWriter::Append(const int16_t* samples, std::size_t count)
{
    if (!m_wave)
        return Fail(EBADF);
    std::vector<unsigned char> bytes;
    ToBytes(samples, count, bytes);
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_wave.get()) != bytes.size())
        return Fail(errno);
    return true;
}

bool LessonWriter::End(const std::string& script, const std::string& translation)
{
    if (!m_wave)
        return Fail(EBADF);
    // Buffered bytes reach the disk on close: that is where a full disk shows.
    if (std::fclose(m_wave.release()) != 0)
        return Fail(errno);
    const std::string text = "\xEF\xBB\xBF" + script + "\n" + translation + "\n";
    std::unique_ptr<std::FILE, Closer> file(
        std::fopen((m_folder / (m_stem + ".ScrTrn")).c_str(), "wb"));
    if (!file)
        return Fail(errno);
    if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size())
        return Fail(errno);
    if (std::fclose(file.release()) != 0)
        return Fail(errno);
    return true;
}
