#include "MpegFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{

// Bit rates in kbit/s by [table][index]; tables: MPEG-1 layer I, II, III,
// then MPEG-2/2.5 layer I, and MPEG-2/2.5 layers II and III.
const int kBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
const int kSampleRates[3] = {44100, 48000, 32000}; // MPEG-1; halved for 2, quartered for 2.5

// The length in bytes of the frame whose header is `h`, or 0 when `h` is not
// a frame header this walk can follow.
long FrameLength(const unsigned char* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int version = (h[1] >> 3) & 3;     // 0: 2.5, 1: reserved, 2: MPEG-2, 3: MPEG-1
    const int layer = 4 - ((h[1] >> 1) & 3); // 1, 2, 3; 4 is reserved
    const int rateIndex = h[2] >> 4;
    const int freqIndex = (h[2] >> 2) & 3;
    const int padding = (h[2] >> 1) & 1;
    if (version == 1 || layer == 4 || rateIndex == 0 || rateIndex == 15 || freqIndex == 3)
        return 0;
    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? layer - 1 : (layer == 1 ? 3 : 4);
    const long bitRate = kBitRates[table][rateIndex] * 1000L;
    const long sampleRate = kSampleRates[freqIndex] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    if (layer == 1)
        return (12 * bitRate / sampleRate + padding) * 4;
    if (layer == 3 && !mpeg1)
        return 72 * bitRate / sampleRate + padding;
    return 144 * bitRate / sampleRate + padding;
}

bool StartsWith(const unsigned char* bytes, long available, const char* tag)
{
    const long n = static_cast<long>(std::strlen(tag));
    return available >= n && std::memcmp(bytes, tag, static_cast<std::size_t>(n)) == 0;
}

// Reads a file at any position through one large buffer: the frame walk
// moves forward a few hundred bytes at a time, so the file is read once, in
// large pieces, instead of one seek and one read for every frame.
class ForwardReader
{
public:
    explicit ForwardReader(const std::string& path) : m_file(std::fopen(path.c_str(), "rb")) {}
    ~ForwardReader()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    ForwardReader(const ForwardReader&) = delete;
    ForwardReader& operator=(const ForwardReader&) = delete;

    // The file's size, or -1 when it cannot be read.
    long Size()
    {
        if (m_file == nullptr || std::fseek(m_file, 0, SEEK_END) != 0)
            return -1;
        return std::ftell(m_file);
    }
    // Copies up to `count` bytes from `position` into `out`; returns how many
    // there were.
    long ReadAt(long position, long count, unsigned char* out)
    {
        if (position < m_start || position + count > m_start + m_filled) {
            m_start = position;
            m_filled = 0;
            if (std::fseek(m_file, position, SEEK_SET) == 0)
                m_filled =
                    static_cast<long>(std::fread(m_buffer.data(), 1, m_buffer.size(), m_file));
        }
        const long got = std::clamp(m_start + m_filled - position, 0L, count);
        std::memcpy(out, m_buffer.data() + (position - m_start), static_cast<std::size_t>(got));
        return got;
    }

private:
    std::FILE* m_file;
    std::vector<unsigned char> m_buffer = std::vector<unsigned char>(1 << 16);
    long m_start = 0;
    long m_filled = 0;
};

} // namespace

MpegEnd CheckMpegEnd(const std::string& path)
{
    ForwardReader in(path);
    const long size = in.Size();
    if (size < 0)
        return MpegEnd::Unknown;
    long at = 0;
    unsigned char h[10];
    const auto readAt = [&](long position, long count) { return in.ReadAt(position, count, h); };
    // A leading ID3v2 tag: its size is stored in 7-bit bytes.
    if (readAt(0, 10) == 10 && StartsWith(h, 10, "ID3")) {
        at = 10 + ((h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F));
        if (h[5] & 0x10)
            at += 10; // a footer
    }
    bool sawFrame = false;
    while (at < size) {
        const long got = readAt(at, 8);
        const long length = got >= 4 ? FrameLength(h) : 0;
        if (length == 0) {
            // Tags that may follow the last frame.
            if (StartsWith(h, got, "TAG") || StartsWith(h, got, "APETAGEX") ||
                StartsWith(h, got, "LYRICS") || StartsWith(h, got, "ID3"))
                return MpegEnd::Whole;
            // A header cut off after its sync bytes.
            if (sawFrame && got < 4 && h[0] == 0xFF)
                return MpegEnd::CutInsideFrame;
            return MpegEnd::Unknown;
        }
        if (at + length > size)
            return MpegEnd::CutInsideFrame;
        sawFrame = true;
        at += length;
    }
    return sawFrame ? MpegEnd::Whole : MpegEnd::Unknown;
}
