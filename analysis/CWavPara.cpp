#include "CWavPara.h"

#include "CanonicalWav.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{

// Frames read per block: 256 KB for mono, 512 KB for stereo. Large enough
// that reading runs at the disk's pace, small enough to answer a stop request
// at once and for the block to stay in the cache (and to cost few page
// faults: the block is new memory on every Open).
constexpr long long kBlockFrames = 1 << 17;

// The 44-byte header as far as the file holds it. Each field is read only
// when all its bytes are present, as a reader going front to back would.
class HeaderBytes
{
public:
    explicit HeaderBytes(std::FILE* file)
        : m_size(std::fread(m_bytes, 1, canonical_wav::kHeaderSize, file))
    {
    }
    bool Has(size_t offset, size_t size) const { return offset + size <= m_size; }
    bool TagIs(size_t offset, const char* tag, size_t length) const
    {
        return Has(offset, 4) && std::memcmp(m_bytes + offset, tag, length) == 0;
    }
    int16_t Int16(size_t offset) const
    {
        return static_cast<int16_t>(m_bytes[offset] | (m_bytes[offset + 1] << 8));
    }
    int32_t Int32(size_t offset) const
    {
        const uint32_t v = static_cast<uint32_t>(m_bytes[offset]) |
                           static_cast<uint32_t>(m_bytes[offset + 1]) << 8 |
                           static_cast<uint32_t>(m_bytes[offset + 2]) << 16 |
                           static_cast<uint32_t>(m_bytes[offset + 3]) << 24;
        return static_cast<int32_t>(v);
    }

private:
    unsigned char m_bytes[canonical_wav::kHeaderSize] = {};
    size_t m_size;
};

// Bytes left in the file from the current position, or -1 when unknown.
long long BytesLeft(std::FILE* file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return -1;
    }
    const long end = std::ftell(file);
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0) {
        return -1;
    }
    return end - here;
}

// The file's samples are little-endian; a block read straight into int16_t
// needs its bytes swapped only on a big-endian machine.
void FromLittleEndian(int16_t* values, size_t count)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    for (size_t i = 0; i < count; ++i) {
        const auto v = static_cast<uint16_t>(values[i]);
        values[i] = static_cast<int16_t>((v >> 8) | (v << 8));
    }
#else
    (void)values;
    (void)count;
#endif
}

// The smallest and largest channel-1 value of `count` frames of `channels`
// interleaved values, folded into `e`. The values are swept eight at a
// time, each channel keeping to its own lanes (8 is a multiple of 1 and of
// 2), so that the sweep keeps up with reading from the page cache.
struct Extremes {
    int16_t low;
    int16_t high;
};

constexpr size_t kLanes = 8;

#if defined(__GNUC__)
typedef int16_t Lanes __attribute__((vector_size(kLanes * sizeof(int16_t))));

void WidenLanes(const int16_t* values, size_t blocks, int16_t* low, int16_t* high)
{
    Lanes lo;
    Lanes hi;
    std::memcpy(&lo, low, sizeof lo);
    std::memcpy(&hi, high, sizeof hi);
    for (size_t b = 0; b < blocks; ++b) {
        Lanes v;
        std::memcpy(&v, values + b * kLanes, sizeof v);
        const Lanes below = v < lo; // all ones where v is smaller
        const Lanes above = v > hi;
        lo = (v & below) | (lo & ~below);
        hi = (v & above) | (hi & ~above);
    }
    std::memcpy(low, &lo, sizeof lo);
    std::memcpy(high, &hi, sizeof hi);
}
#else
void WidenLanes(const int16_t* values, size_t blocks, int16_t* low, int16_t* high)
{
    for (size_t b = 0; b < blocks; ++b) {
        for (size_t k = 0; k < kLanes; ++k) {
            low[k] = std::min(low[k], values[b * kLanes + k]);
            high[k] = std::max(high[k], values[b * kLanes + k]);
        }
    }
}
#endif

void WidenExtremes(const int16_t* values, size_t count, size_t channels, Extremes& e)
{
    int16_t low[kLanes];
    int16_t high[kLanes];
    std::fill(low, low + kLanes, e.low);
    std::fill(high, high + kLanes, e.high);
    const size_t n = count * channels;
    WidenLanes(values, n / kLanes, low, high);
    for (size_t k = 0; k < kLanes; k += channels) {
        e.low = std::min(e.low, low[k]);
        e.high = std::max(e.high, high[k]);
    }
    // The rest starts on channel 1: kLanes is a multiple of the channel count.
    for (size_t i = n / kLanes * kLanes; i < n; i += channels) {
        e.low = std::min(e.low, values[i]);
        e.high = std::max(e.high, values[i]);
    }
}

} // namespace

CWavPara::CWavPara() = default;

CWavPara::~CWavPara()
{
    Close();
}

int CWavPara::Open(const std::string& path, const std::function<bool()>& stopRequested)
{
    Close();
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        return 2;
    }
    const int header = ReadHeader();
    if (header != 0) {
        return header;
    }
    return ReadSamples(stopRequested);
}

int CWavPara::ReadHeader()
{
    using namespace canonical_wav;
    const HeaderBytes h(m_file);
    if (!h.TagIs(kRiffTag, "RIFF", 4) || !h.Has(kRiffSize, 4) || !h.TagIs(kWaveTag, "WAVE", 4) ||
        !h.TagIs(kFormatTag, "fmt", 3) || !h.Has(kFormatSize, 4) || !h.Has(kEncoding, 2) ||
        !h.Has(kChannels, 2)) {
        return 2;
    }
    const int channels = h.Int16(kChannels);
    if (channels != 1 && channels != 2) {
        return 4;
    }
    m_channelCount = channels;
    if (!h.Has(kSampleRate, 4)) {
        return 2;
    }
    m_sampleFreq = h.Int32(kSampleRate);
    if (!h.Has(kByteRate, 4) || !h.Has(kBlockAlign, 2) || !h.Has(kBitsPerSample, 2)) {
        return 2;
    }
    m_quantBit = h.Int16(kBitsPerSample);
    if (m_quantBit != 16) {
        return 5;
    }
    if (!h.TagIs(kDataTag, "data", 4) || !h.Has(kDataSize, 4)) {
        return 2;
    }
    const int32_t declared = h.Int32(kDataSize);
    if (declared < 0) {
        return 2; // a negative chunk size is a broken header
    }
    m_declaredLength = (declared / 2) / m_channelCount;
    // Only the samples actually in the file count, whatever the header says.
    const long long present = BytesLeft(m_file);
    const long long usable = present < 0 ? declared : std::min<long long>(declared, present);
    m_totalLength = static_cast<int>((usable / 2) / m_channelCount);
    return 0;
}

int CWavPara::ReadSamples(const std::function<bool()>& stopRequested)
{
    m_maxSample = 0;
    m_minSample = 0;
    m_analysisLength = std::max(0, std::min(m_totalLength, m_maxAnalysisLength));
    // The two public arrays are only reserved: the Fill operations write them
    // in full before anything reads them.
    try {
        m_analysisSamples.clear();
        m_analysisSamples.reserve(m_analysisLength);
        m_playSamples.clear();
        m_playSamples.reserve(m_analysisLength);
        m_keptSamples.resize(m_analysisLength);
    } catch (const std::bad_alloc&) {
        FreeSamples();
        return 1;
    }
    // A mono file's analysis block is read straight into the kept samples;
    // everything else passes through a block of frames.
    const size_t channels = static_cast<size_t>(m_channelCount);
    std::unique_ptr<int16_t[]> block;
    if (channels > 1 || m_totalLength > m_analysisLength) {
        const auto frames = std::min<long long>(kBlockFrames, std::max(m_totalLength, 1));
        block.reset(new (std::nothrow) int16_t[channels * static_cast<size_t>(frames)]);
        if (!block) {
            FreeSamples();
            return 2;
        }
    }
    Extremes extremes{0, 0};
    int frame = 0;
    while (frame < m_totalLength) {
        if (stopRequested && stopRequested()) {
            return 2;
        }
        const bool straight = channels == 1 && frame < m_analysisLength;
        const int end = straight ? m_analysisLength : m_totalLength;
        const size_t want = static_cast<size_t>(std::min<long long>(kBlockFrames, end - frame));
        int16_t* values = straight ? m_keptSamples.data() + frame : block.get();
        const size_t got = std::fread(values, 2 * channels, want, m_file);
        FromLittleEndian(values, got * channels);
        if (frame == 0 && got > 0) {
            extremes = {values[0], values[0]};
        }
        if (!straight) {
            KeepChannelOne(frame, values, static_cast<int>(got));
        }
        WidenExtremes(values, got, channels, extremes);
        frame += static_cast<int>(got);
        if (got < want) {
            TruncateTo(frame); // the file ended early: keep what was there
            break;
        }
    }
    m_minSample = extremes.low;
    m_maxSample = extremes.high;
    return 0;
}

// Copies the channel-1 values of the frames that fall into the analysis block.
void CWavPara::KeepChannelOne(int firstFrame, const int16_t* frames, int count)
{
    const int kept = std::min(count, m_analysisLength - firstFrame);
    for (int j = 0; j < kept; ++j) {
        m_keptSamples[firstFrame + j] = frames[static_cast<size_t>(j) * m_channelCount];
    }
}

void CWavPara::TruncateTo(int frames)
{
    m_totalLength = frames;
    if (frames < m_analysisLength) {
        m_analysisLength = frames;
        m_analysisSamples.resize(frames);
        m_playSamples.resize(frames);
        m_keptSamples.resize(frames);
    }
}

void CWavPara::FreeSamples()
{
    std::vector<double>().swap(m_analysisSamples);
    std::vector<int16_t>().swap(m_playSamples);
    KeptSamples().swap(m_keptSamples);
    m_analysisLength = 0;
}

bool CWavPara::FillAnalysisSamples()
{
    if (!IsOpen()) {
        return false;
    }
    m_analysisSamples.assign(m_keptSamples.begin(), m_keptSamples.end());
    return true;
}

bool CWavPara::FillPlaySamples()
{
    if (!IsOpen()) {
        return false;
    }
    m_playSamples.assign(m_keptSamples.begin(), m_keptSamples.end());
    return true;
}

bool CWavPara::CopyAnalysisBlock(double* out, int count) const
{
    if (!IsOpen() || count < 0 || static_cast<size_t>(count) > m_keptSamples.size()) {
        return false;
    }
    std::copy_n(m_keptSamples.begin(), count, out);
    return true;
}

int CWavPara::SetDisplayRange(int lowFreq, int highFreq, double dbLow, double dbHigh)
{
    // A negative rate is as unusable as none: every bin would be negative.
    if (m_sampleFreq <= 0) {
        return 3;
    }
    const int nyquist = m_sampleFreq / 2;
    if (lowFreq < 0 || lowFreq > nyquist) {
        lowFreq = 0;
    }
    if (highFreq < 0 || highFreq > nyquist) {
        highFreq = nyquist;
    }
    if (highFreq < lowFreq) {
        lowFreq = 0;
    }
    if (dbHigh > 0.0) {
        dbHigh = 0.0;
    }
    if (dbLow > dbHigh) {
        dbLow -= 200.0;
    }
    if (dbLow > dbHigh) {
        dbLow = dbHigh - 200.0; // still upside down: give it a real span
    }
    m_lowFreq = lowFreq;
    m_highFreq = highFreq;
    m_dbLow = dbLow;
    m_dbHigh = dbHigh;
    return 0;
}

void CWavPara::Close()
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}
