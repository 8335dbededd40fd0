/*
 * Writes one lesson at a time as a pair of files: a recording whose fixed header is written by
 * Begin, followed by the sample blocks that Append adds, and a two-line text file that End writes
 * after closing the recording. The calls must come in the order Begin, Append as often as needed,
 * then End. Any failed step records its errno and closes the open recording. An Append or End with
 * no recording open therefore fails with EBADF.
 */
#include "LessonWriter.h"

#include "CanonicalWav.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace
{

// Little-endian bytes of the samples, whatever the machine's order.
void ToBytes(const int16_t* samples, std::size_t count, std::vector<unsigned char>& bytes)
{
    // Each 16-bit sample takes two bytes. The vector is resized on every call, so one buffer can
    // serve blocks of any size.
    bytes.resize(count * 2);
    PutLittleEndianSamples(samples, count, bytes.data());
}

} // namespace

LessonWriter::LessonWriter() = default;
LessonWriter::~LessonWriter() = default;

std::string LessonWriter::Stem(int index, int count)
{
    // The width is at least three digits and grows with the number of digits in `count`. For
    // example, a count of 1200 gives width 4, so index 0 becomes "0001"; a count of 12 gives width
    // 3, so index 0 becomes "001".
    const std::size_t width = std::max<std::size_t>(3, std::to_string(count).size());
    std::string number = std::to_string(index + 1);
    return std::string(width > number.size() ? width - number.size() : 0, '0') + number;
}

bool LessonWriter::Fail(int code)
{
    m_errorCode = code;
    // Dropping the recording closes it, and a later Append or End then fails with EBADF.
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
    // The one header layout the lesson reader accepts.
    const auto header = CanonicalWavHeader(static_cast<std::uint32_t>(samples * 2), rate);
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
