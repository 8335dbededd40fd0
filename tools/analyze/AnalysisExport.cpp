/*
 * Writes a finished analysis to disk as a JSON parameter file, raw float64 maps and a CSV table of
 * per-frame tracks. WriteAnalysis makes the folder and then calls the writers in a fixed order,
 * stopping at the first that fails, so files written before the failure stay on disk. Each writer
 * holds its FILE in a unique_ptr whose deleter closes it on any early return. Each writer ends
 * with Finish, which counts either a stream error or a failed close as failure, so a write that
 * only fails when the buffer is flushed still returns false.
 */
#include "AnalysisExport.h"

#include "AnalysisParameters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{

// The deleter for the File type, so a file is closed whenever its unique_ptr is destroyed without
// Finish.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool IsLittleEndian()
{
    // On a little-endian machine, the first byte in memory of the 64-bit value 1 is 1. On a
    // big-endian machine it is 0.
    const uint64_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

// Closes the file and reports whether everything reached the disk.
bool Finish(File file)
{
    // The error flag must be read before fclose, since the stream cannot be queried afterwards.
    // release() hands the FILE to fclose so that the deleter does not close it a second time.
    const bool ok = std::ferror(file.get()) == 0;
    return std::fclose(file.release()) == 0 && ok;
}

} // namespace

bool WriteFloat64(const std::string& path, const double* values, size_t count)
{
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        return false;
    }
    // The file's own buffer is skipped: the values go out in blocks of a few
    // megabytes, straight from the array where the machine stores doubles
    // little-endian already, else through one block of reordered bytes.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    // 2^19 values of 8 bytes each make 4 MiB per fwrite.
    constexpr size_t kBlock = size_t{1} << 19; // values per write: 4 MB
    const bool littleEndian = IsLittleEndian();
    // The reorder buffer is allocated only on big-endian machines, holding 8 × min(count, kBlock)
    // bytes. On little-endian machines it stays empty and is never touched.
    std::vector<unsigned char> reordered(littleEndian ? 0 : 8 * std::min(count, kBlock));
    // When count is 0 the loop never runs, and the result is an empty file.
    for (size_t done = 0; done < count;) {
        const size_t piece = std::min(count - done, kBlock);
        const void* bytes = values + done;
        if (!littleEndian) {
            for (size_t i = 0; i < piece; ++i) {
                uint64_t bits = 0;
                std::memcpy(&bits, &values[done + i], sizeof bits);
                for (int b = 0; b < 8; ++b) {
                    // Byte b of each value is bits shifted right by 8b, least significant byte
                    // first. For 1.0, whose bits are 0x3FF0000000000000, the eight bytes end with
                    // F0 3F.
                    reordered[8 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
                }
            }
            bytes = reordered.data();
        }
        // A short write returns false at once. The unique_ptr then closes the file, and the partly
        // written file stays on disk.
        if (std::fwrite(bytes, 8, piece, file.get()) != piece) {
            return false;
        }
        done += piece;
    }
    return Finish(std::move(file));
}

bool WriteParameters(const std::string& path, const CWavPara& wave, const CWorkMemory& memory)
{
    File file(std::fopen(path.c_str(), "w"));
    if (!file) {
        return false;
    }
    const ShownBins shown = ShownBinRange(wave, memory);
    std::FILE* f = file.get();
    std::fprintf(f, "{\n");
    std::fprintf(f, "  \"sample_rate\": %d,\n", wave.m_sampleFreq);
    std::fprintf(f, "  \"channels\": %d,\n", wave.m_channelCount);
    std::fprintf(f, "  \"bits_per_sample\": %d,\n", wave.m_quantBit);
    std::fprintf(f, "  \"total_length\": %d,\n", wave.m_totalLength);
    std::fprintf(f, "  \"analysis_length\": %d,\n", wave.m_analysisLength);
    std::fprintf(f, "  \"max_sample\": %d,\n", wave.m_maxSample);
    std::fprintf(f, "  \"min_sample\": %d,\n", wave.m_minSample);
    std::fprintf(f, "  \"frame_size\": %d,\n", memory.m_ssftSize);
    // Only the lower half of each N-point frame is stored, so for N = 1024 each frame has 512
    // bins.
    std::fprintf(f, "  \"bins_per_frame\": %d,\n", memory.m_ssftSize / 2);
    std::fprintf(f, "  \"frames\": %d,\n", memory.m_repeatTimes);
    std::fprintf(f, "  \"interval\": %d,\n", memory.m_interval);
    std::fprintf(f, "  \"span\": %d,\n", memory.m_executionSize);
    // %.17g prints enough digits for any double to read back to the same value.
    std::fprintf(f, "  \"noise_parameter\": %.17g,\n", static_cast<double>(wave.m_noiseParameter));
    std::fprintf(f, "  \"low_freq_hz\": %d,\n", wave.m_lowFreq);
    std::fprintf(f, "  \"high_freq_hz\": %d,\n", wave.m_highFreq);
    std::fprintf(f, "  \"lowest_bin_shown\": %d,\n", shown.low);
    std::fprintf(f, "  \"highest_bin_shown\": %d,\n", shown.high);
    std::fprintf(f, "  \"db_low\": %.17g,\n", wave.m_dbLow);
    std::fprintf(f, "  \"db_high\": %.17g\n", wave.m_dbHigh);
    std::fprintf(f, "}\n");
    return Finish(std::move(file));
}

bool WritePitchTable(const std::string& path, const CWorkMemory& memory, int sampleFreq)
{
    File file(std::fopen(path.c_str(), "w"));
    if (!file) {
        return false;
    }
    std::FILE* f = file.get();
    std::fprintf(f, "frame,time_s,pitch_hz,pitch_level,power,harmonic\n");
    for (int i = 0; i < memory.m_repeatTimes; ++i) {
        // The frame index is converted to double before the multiplication, so the product cannot
        // overflow an int. Frame 10 with an interval of 441 at 44,100 Hz starts at 0.1 s.
        const double time = static_cast<double>(i) * memory.m_interval / sampleFreq;
        std::fprintf(f, "%d,%.17g,%.17g,%.17g,%.17g,%.17g\n", i, time, memory.m_pitchTrack[i],
                     memory.m_pitchLevelTrack[i], memory.m_powerTrack[i],
                     memory.m_harmonicPowerTrack[i]);
    }
    return Finish(std::move(file));
}

bool WriteAnalysis(const std::string& dir, const CWavPara& wave, const CWorkMemory& memory,
                   const double* frame0)
{
    std::error_code error;
    // A failure here is not returned directly. It shows up when the first fopen inside the folder
    // fails, which makes the whole call return false.
    std::filesystem::create_directories(dir, error);
    const std::filesystem::path folder(dir);
    // Both maps are written with the power map's length, so the restored map must hold at least as
    // many values.
    const size_t mapSize = memory.m_powerDbMap.size();
    return WriteParameters((folder / "params.json").string(), wave, memory) &&
           WriteFloat64((folder / "power_db_map.f64").string(), memory.m_powerDbMap.data(),
                        mapSize) &&
           WriteFloat64((folder / "restored_db_map.f64").string(), memory.m_restoredDbMap.data(),
                        mapSize) &&
           WriteFloat64((folder / "frame0_restored_db.f64").string(), frame0,
                        static_cast<size_t>(memory.Bins())) &&
           WritePitchTable((folder / "pitch.csv").string(), memory, wave.m_sampleFreq);
}
