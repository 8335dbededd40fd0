#include "AudioDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include <SDL.h>

namespace
{

int64_t NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// About 5 to 10 ms of sound per device buffer: short enough for a quick start,
// long enough not to starve the device.
uint16_t BufferFrames(int sampleFreq)
{
    uint16_t frames = 64;
    while (frames * 2 <= sampleFreq / 100 && frames < 8192)
        frames = static_cast<uint16_t>(frames * 2);
    return frames;
}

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
    if (m_failure.empty())
        m_failure = why.empty() ? std::string("unknown audio error") : why;
    return false;
}

bool AudioDevice::Play(Pcm pcm)
{
    Stop();
    if (!EnsureInitialised())
        return false;

    m_pcm = std::move(pcm);
    m_played = 0;
    m_playCalledNs = NowNs();
    m_firstSampleNs = -1;

    SDL_AudioSpec wanted{};
    wanted.freq = m_pcm.sampleFreq;
    wanted.format = AUDIO_S16LSB; // the image's own byte order
    wanted.channels = static_cast<Uint8>(m_pcm.channels);
    wanted.samples = BufferFrames(m_pcm.sampleFreq);
    wanted.callback = &AudioDevice::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0) {
        m_pcm = Pcm{};
        return Fail(SDL_GetError());
    }
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void AudioDevice::Stop()
{
    if (m_device == 0)
        return;
    // Drop the sound under the device lock first, so no later callback can
    // hand any of it over while the device thread is being joined.
    SDL_LockAudioDevice(m_device);
    m_pcm = Pcm{};
    SDL_UnlockAudioDevice(m_device);
    SDL_CloseAudioDevice(m_device);
    m_device = 0;
}

void AudioDevice::Shutdown()
{
    Stop();
    if (m_initialised) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SDL_Quit();
    }
    m_initialised = false;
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
    return static_cast<double>(first - m_playCalledNs) / 1.0e6;
}

void AudioDevice::Fill(void* self, uint8_t* stream, int len)
{
    auto& device = *static_cast<AudioDevice*>(self);
    const Pcm& pcm = device.m_pcm;
    const std::size_t wanted = len > 0 ? static_cast<std::size_t>(len) : 0;
    std::size_t copied = 0;
    if (pcm.bytes && device.m_played < pcm.length) {
        copied = std::min(wanted, pcm.length - device.m_played);
        std::memcpy(stream, pcm.bytes->data() + pcm.offset + device.m_played, copied);
        if (device.m_played == 0)
            device.m_firstSampleNs = NowNs();
        device.m_played += copied;
    }
    std::memset(stream + copied, 0, wanted - copied); // silence for signed 16-bit
}
