#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Recording from the default capture device (a microphone) on SDL: signed
// 16-bit mono at the rate asked for (SDL converts if the hardware needs it).
// The samples go into storage reserved at Start, so the audio thread never
// allocates; recording stops by itself once `maxSamples` have arrived. All
// calls come from one thread (the GUI's); only the callback runs on SDL's
// audio thread.
class AudioCapture
{
public:
    AudioCapture() = default;
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // Opens the default capture device and starts recording at most
    // `maxSamples` samples. False, with Problem() saying why in one line,
    // when SDL's audio, the device or the permission to use it is missing.
    bool Start(int sampleRate, std::size_t maxSamples);
    // Stops recording and closes the device; the samples stay.
    void Stop();

    bool IsOpen() const { return m_device != 0; }
    // True once `maxSamples` have arrived (nothing more is kept).
    bool IsFull() const { return m_full; }
    // The loudest sample since the last call, in dB relative to full scale
    // (-120 for silence or nothing new).
    double TakePeakDbfs();
    // True when a sample of the recording reached full scale.
    bool Clipped() const { return m_clipped; }

    // A copy of what has been recorded so far.
    std::vector<int16_t> Samples() const;
    int SampleRate() const { return m_rate; }
    // Seconds of sound one device buffer holds (what the device obtained):
    // the input latency SDL adds.
    double BufferSeconds() const;
    // When the first buffer reached the program, steady clock nanoseconds;
    // negative until then.
    int64_t FirstBufferNs() const { return m_firstBufferNs; }
    const std::string& Problem() const { return m_problem; }

private:
    static void Receive(void* self, uint8_t* stream, int len);
    bool Fail(const std::string& why);

    bool m_sdlStarted = false;
    uint32_t m_device = 0; // SDL_AudioDeviceID; 0 while closed
    int m_rate = 0;
    int m_bufferFrames = 0;
    std::string m_problem;

    mutable std::mutex m_mutex; // guards m_samples against the audio thread
    std::vector<int16_t> m_samples;
    std::size_t m_limit = 0;
    std::atomic<bool> m_full{false};
    std::atomic<bool> m_clipped{false};
    std::atomic<int> m_peak{0};
    std::atomic<int64_t> m_firstBufferNs{-1};
};

// The number of leading attempt samples to drop (negative: of silence to put
// in front) so that an attempt recorded while the model played lines up with
// the model: the model's first sample reached the output at `playedNs` and
// sounds `outputSeconds` later; the attempt's first buffer arrived at
// `capturedNs`, `inputSeconds` after its first sample was heard.
long long PlaybackAlignment(int64_t playedNs, double outputSeconds, int64_t capturedNs,
                            double inputSeconds, int sampleRate);

// `samples` shifted by PlaybackAlignment's result, keeping their count.
std::vector<int16_t> ShiftedBy(const std::vector<int16_t>& samples, long long shift);
