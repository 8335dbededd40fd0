#pragma once

#include <cstddef>
#include <memory>
#include <string>

// Reads a recording in any format libsndfile reads (WAV of any chunk layout
// and sample type, FLAC, Ogg Vorbis, Opus, MP3, ...), block by block, mixed
// to one channel: a file of any length is never held whole. Samples are in
// full-scale units (-1 .. 1 for integer formats; float files as stored,
// except that NaN and infinite samples read as 0).
// Every failure becomes a message that names the file and says why, in the
// program's language. A sample rate outside kMinSampleRate .. kMaxSampleRate
// is refused at the door; a sample that is not a finite number (NaN, an
// infinity) is read as 0 and counted, so nothing after the reader sees one.
constexpr int kMinSampleRate = 4000;
constexpr int kMaxSampleRate = 768000;

class AudioFileReader
{
public:
    AudioFileReader();
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Opens `path`; false, with Error() set, when it cannot be read as audio.
    bool Open(const std::string& path);
    int SampleRate() const { return m_sampleRate; }
    int Channels() const { return m_channels; }
    // The length the file declares, in frames (an estimate for MP3 files
    // without a length tag); for progress only.
    long long DeclaredFrames() const { return m_declaredFrames; }

    // Reads up to `frames` frames, each the mean of its channels, into
    // `mono`. Returns how many were read; 0 at the end of the file or after
    // a failure (then Error() says what went wrong).
    std::size_t ReadMono(float* mono, std::size_t frames);
    const std::string& Error() const { return m_error; }

    // How many samples read so far were not finite numbers (and became 0).
    long long NonFiniteSamples() const { return m_nonFinite; }
    // True when the header claims more data than the file holds (only what
    // is there is read).
    bool HeaderClaimsMore() const { return m_headerClaimsMore; }

private:
    struct File;
    std::unique_ptr<File> m_file;
    std::string m_path;
    std::string m_error;
    int m_sampleRate = 0;
    int m_channels = 0;
    long long m_declaredFrames = 0;
    long long m_framesRead = 0;
    long long m_nonFinite = 0;
    bool m_checkLength = false;
    bool m_headerClaimsMore = false;
};
