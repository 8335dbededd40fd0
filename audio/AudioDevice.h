#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioSource.h"

// The process's one audio output, on SDL. A sound is played by opening the
// device in the sound's own format (so SDL, not this program, converts if the
// hardware needs it) and closed again by Stop, which makes stopping immediate
// and lets each sound start on a fresh device. All calls come from the GUI
// thread; only the fill callback runs on SDL's audio thread.
//
// The device also keeps the clock of what has been heard: the frames of the
// sound handed to SDL, less one device buffer that SDL (or its driver) still
// holds when the next fill is asked for. Cursor and end of playback follow
// this clock, not the wall clock, so a device that starts late or falls
// behind still plays the whole sound before the program calls it ended.
class AudioDevice
{
public:
    // Interleaved signed 16-bit little-endian frames, shared with the sound
    // that owns them so the audio thread never reads freed memory.
    struct Pcm {
        std::shared_ptr<const std::vector<uint8_t>> bytes;
        std::size_t offset = 0;
        std::size_t length = 0;
        int sampleFreq = 0;
        int channels = 0;
    };

    static AudioDevice& Instance();

    // Stops what plays, then starts `pcm` and returns at once. False when SDL
    // or the device cannot be opened; the reason is kept for one report.
    bool Play(Pcm pcm);
    // The same for any source of `channels`-channel frames at `sampleFreq` Hz.
    bool Play(std::shared_ptr<AudioSource> source, int sampleFreq, int channels);
    // Silences the sound at once: once this returns, nothing more of it is
    // handed to the device.
    void Stop();
    // Stops and closes SDL's audio; a later Play starts it again.
    void Shutdown();

    // The reason of the first failure since start-up, once; empty afterwards.
    std::string TakeUnreportedFailure();

    // Milliseconds from the last Play to the moment its first sample was
    // handed to the device; negative until that has happened.
    double LastStartLatencyMs() const;
    // That moment on the steady clock, in nanoseconds; negative until then.
    int64_t FirstSampleNs() const { return m_firstSampleNs; }

    // Counts the sounds started; a caller keeps the value after its Play to
    // know whether the device still plays its sound.
    uint64_t Serial() const { return m_serial; }
    // Whether the device is open (from Play until Stop).
    bool IsOpen() const { return m_device != 0; }
    // Frames of the current sound the device has played so far (handed over
    // and no longer held in SDL's buffer).
    int64_t PlayedFrames() const;
    // True once the whole sound has been played, or when none plays.
    bool SoundFinished() const;
    // How long the device's buffer holds sound before it is heard, in
    // seconds, as SDL granted it for the last sound; 0 before any.
    double BufferSeconds() const;

    // Makes the next sound's first fill wait this long, as a device that
    // starts late would (a first open, a loaded machine). For tests.
    void DelayFirstFillForTesting(int milliseconds) { m_firstFillDelayMs = milliseconds; }

private:
    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    bool EnsureInitialised();
    bool Fail(const std::string& why);
    static void Fill(void* self, uint8_t* stream, int len);

    bool m_initialised = false;
    bool m_initFailed = false;
    bool m_failureReported = false;
    std::string m_failure;
    uint32_t m_device = 0; // SDL_AudioDeviceID; 0 while closed

    // Read by the audio thread; changed only while the device is closed or locked.
    std::shared_ptr<AudioSource> m_source;
    int m_channels = 0;
    int m_fillDelayMs = 0;
    int m_firstFillDelayMs = 0;

    uint64_t m_serial = 0;
    int64_t m_bufferFrames = 0;
    int m_deviceFreq = 0;
    std::atomic<int64_t> m_soundFrames{0};  // of the sound, handed to SDL
    std::atomic<int64_t> m_deviceFrames{0}; // sound and silence, handed to SDL
    std::atomic<bool> m_sourceFinished{false};

    std::atomic<int64_t> m_playCalledNs{0};
    std::atomic<int64_t> m_firstSampleNs{-1};
};
