/*
 * Plays sound through one process-wide SDL output device that is opened per sound in that sound's
 * own format. Play stops any current sound, resets the counters, opens and unpauses the device.
 * After that, SDL's thread calls Fill, which pulls frames from the AudioSource and advances the
 * sound and device frame counters. The GUI thread turns those counters into PlayedFrames and
 * SoundFinished. Stop detaches the source under the device lock before closing, and Shutdown also
 * releases SDL and clears the failure state. PcmSource adapts a byte buffer to the AudioSource
 * interface.
 */
#include "AudioDevice.h"

#include "MonotonicClock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <SDL.h>

namespace
{

// About 5 to 10 ms of sound per device buffer: short enough for a quick start,
// long enough not to starve the device.
uint16_t BufferFrames(int sampleFreq)
{
    uint16_t frames = 64;
    // Doubles while the buffer stays within 1/100 s. At 48000 Hz the limit is 480, so the size
    // goes 64, 128, 256 (about 5.3 ms); 44100 Hz also ends at 256.
    while (frames * 2 <= sampleFreq / 100 && frames < 8192)
        frames = static_cast<uint16_t>(frames * 2);
    return frames;
}

// A sound held in memory as little-endian bytes, handed over as it is.
class PcmSource : public AudioSource
{
public:
    explicit PcmSource(AudioDevice::Pcm pcm) : m_pcm(std::move(pcm)) {}

    std::size_t Read(int16_t* out, std::size_t frames) override
    {
        const std::size_t frameBytes = 2 * static_cast<std::size_t>(m_pcm.channels);
        // The copy is clamped to the bytes left of the sound, so the last read may return fewer
        // frames than asked.
        const std::size_t bytes = std::min(frames * frameBytes, m_pcm.length - m_read);
        const uint8_t* from = m_pcm.bytes->data() + m_pcm.offset + m_read;
        for (std::size_t i = 0; i < bytes / 2; ++i)
            out[i] = static_cast<int16_t>(from[2 * i] | (from[2 * i + 1] << 8));
        m_read += bytes;
        return bytes / frameBytes;
    }
    bool Finished() const override { return m_read >= m_pcm.length; }

private:
    AudioDevice::Pcm m_pcm;
    std::size_t m_read = 0;
};

} // namespace

AudioDevice& AudioDevice::Instance()
{
    // One device for the whole process: the stop command is class-wide.
    static AudioDevice device;
    return device;
}

AudioDevice::~AudioDevice()
{
    Shutdown();
}

bool AudioDevice::EnsureInitialised()
{
    if (m_initialised)
        return true;
    // After one failed start, every later Play fails at once without retrying, until Shutdown
    // clears the mark.
    if (m_initFailed)
        return false;
    // The program keeps its own SIGINT/SIGTERM behaviour.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_initFailed = true;
        return Fail(SDL_GetError());
    }
    m_initialised = true;
    return true;
}

bool AudioDevice::Fail(const std::string& why)
{
    // Only the first reason is kept, so the single report names the original failure.
    if (m_failure.empty())
        m_failure = why.empty() ? std::string("unknown audio error") : why;
    return false;
}

bool AudioDevice::Play(Pcm pcm)
{
    if (!pcm.bytes || pcm.channels < 1)
        return Play(nullptr, pcm.sampleFreq, pcm.channels);
    // Clamps the length to what the vector holds past `offset`. For example, with 100 bytes,
    // offset 44 and length 1000 the length becomes 56; an offset past the end gives 0.
    pcm.length = std::min(pcm.length, pcm.bytes->size() - std::min(pcm.offset, pcm.bytes->size()));
    // Format values are read here, before `pcm` is moved into the source.
    const int channels = pcm.channels;
    const int sampleFreq = pcm.sampleFreq;
    return Play(std::make_shared<PcmSource>(std::move(pcm)), sampleFreq, channels);
}

bool AudioDevice::Play(std::shared_ptr<AudioSource> source, int sampleFreq, int channels)
{
    // Stopping first closes the old device, so no callback reads these fields while they are
    // reset.
    Stop();
    if (!EnsureInitialised())
        return false;

    m_source = std::move(source);
    m_channels = channels;
    // The serial is counted before the device opens, so it also advances when the open fails.
    ++m_serial;
    m_soundFrames = 0;
    m_deviceFrames = 0;
    m_sourceFinished = m_source == nullptr;
    // The test delay applies to one sound only, and is moved to the field Fill reads.
    m_fillDelayMs = m_firstFillDelayMs;
    m_firstFillDelayMs = 0;
    m_playCalledNs = MonotonicNanos();
    m_firstSampleNs = -1;

    SDL_AudioSpec wanted{};
    wanted.freq = sampleFreq;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = BufferFrames(sampleFreq);
    wanted.callback = &AudioDevice::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The 0 asks for an output device, and with no changes allowed SDL converts from the sound's
    // format.
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0) {
        m_source.reset();
        m_sourceFinished = true;
        return Fail(SDL_GetError());
    }
    m_bufferFrames = obtained.samples;
    m_deviceFreq = obtained.freq;
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

double AudioDevice::BufferSeconds() const
{
    return m_deviceFreq > 0 ? static_cast<double>(m_bufferFrames) / m_deviceFreq : 0.0;
}

void AudioDevice::Stop()
{
    if (m_device == 0)
        return;
    // Drop the sound under the device lock first, so no later callback can
    // hand any of it over while the device thread is being joined.
    SDL_LockAudioDevice(m_device);
    std::shared_ptr<AudioSource> dropped = std::move(m_source);
    m_source.reset();
    m_sourceFinished = true;
    SDL_UnlockAudioDevice(m_device);
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
    // The source (and any worker thread of it) goes here, off the audio thread.
    dropped.reset();
}

int64_t AudioDevice::PlayedFrames() const
{
    const int64_t handed = m_deviceFrames.load() - m_bufferFrames;
    // The last buffer handed over is treated as not yet heard. Example: with 256-frame buffers,
    // 1024 device frames and 900 sound frames, the result is 768. Later, at 1280 device frames,
    // 1024 is clamped to 900.
    return std::clamp<int64_t>(handed, 0, m_soundFrames.load());
}

bool AudioDevice::SoundFinished() const
{
    // A closed device counts as finished, so a failed or stopped sound never waits.
    if (m_device == 0)
        return true;
    return m_sourceFinished.load() && PlayedFrames() >= m_soundFrames.load();
}

void AudioDevice::Shutdown()
{
    Stop();
    if (m_initialised) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_Quit();
    }
    m_initialised = false;
    // Clearing these marks lets the next Play try SDL again and report a new failure once.
    m_initFailed = false;
    m_failureReported = false;
    m_failure.clear();
}

std::string AudioDevice::TakeUnreportedFailure()
{
    if (m_failureReported || m_failure.empty())
        return {};
    m_failureReported = true;
    return m_failure;
}

double AudioDevice::LastStartLatencyMs() const
{
    const int64_t first = m_firstSampleNs;
    if (first < 0)
        return -1.0;
    // Nanoseconds to milliseconds: 12 500 000 ns gives 12.5 ms.
    return static_cast<double>(first - m_playCalledNs) / 1.0e6;
}

void AudioDevice::Fill(void* self, uint8_t* stream, int len)
{
    auto& device = *static_cast<AudioDevice*>(self);
    // The test delay sleeps on the audio thread, as a late device would, and only for the first
    // fill.
    if (device.m_fillDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(device.m_fillDelayMs));
        device.m_fillDelayMs = 0;
    }
    const std::size_t wanted = len > 0 ? static_cast<std::size_t>(len) : 0;
    // The max keeps the frame size non-zero when no channel count has been set.
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(std::max(device.m_channels, 1));
    const std::size_t frames = wanted / frameBytes;
    std::size_t copied = 0;
    if (device.m_source) {
        // SDL's stream buffer is aligned for its sample format.
        copied = device.m_source->Read(reinterpret_cast<int16_t*>(stream), frames);
        // Only the first fill that yields sound stamps the time, since `m_soundFrames` is still 0
        // then.
        if (copied > 0 && device.m_soundFrames == 0)
            device.m_firstSampleNs = MonotonicNanos();
        device.m_soundFrames += static_cast<int64_t>(copied);
        device.m_sourceFinished = device.m_source->Finished();
    }
    // The device's clock runs only while there is a sound to time.
    if (device.m_soundFrames > 0 || copied > 0)
        device.m_deviceFrames += static_cast<int64_t>(frames);
    // Whatever the source did not supply is zeroed, so the device plays silence rather than stale
    // bytes.
    std::memset(stream + copied * frameBytes, 0, wanted - copied * frameBytes);
}
