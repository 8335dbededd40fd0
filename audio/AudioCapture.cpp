/*
 * Records mono 16-bit sound from the default input device through SDL into a vector reserved up
 * front. Start resets the state, opens the device and unpauses it. From then on SDL's thread calls
 * Receive, which appends samples under the mutex until the limit is reached and raises the atomic
 * peak and clip marks. The GUI reads these through TakePeakDbfs, Samples and IsFull.
 * PlaybackAlignment and ShiftedBy then line the recording up with a model played at the same time.
 */
#include "AudioCapture.h"

#include "MonotonicClock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <SDL.h>

namespace
{

// About 10 to 20 ms per buffer: a lively meter, few wake-ups.
uint16_t BufferFrames(int sampleRate)
{
    uint16_t frames = 128;
    // Doubles while the buffer stays within 1/50 s. At 48000 Hz the limit is 960, so the size goes
    // 128, 256, 512 (about 10.7 ms). At 8000 Hz the limit is 160 and it stays at 128 (16 ms).
    while (frames * 2 <= sampleRate / 50 && frames < 8192)
        frames = static_cast<uint16_t>(frames * 2);
    return frames;
}

} // namespace

AudioCapture::~AudioCapture()
{
    Stop();
    // The audio subsystem is released only if this object started it, which balances SDL's count
    // of its users.
    if (m_sdlStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioCapture::Fail(const std::string& why)
{
    m_problem = why.empty() ? std::string("unknown audio error") : why;
    return false;
}

bool AudioCapture::Start(int sampleRate, std::size_t maxSamples)
{
    // A second Start closes the previous device first, so the callback is not running while the
    // buffers below are reset.
    Stop();
    m_problem.clear();
    if (sampleRate <= 0 || maxSamples == 0)
        return Fail("nothing to record (no sample rate or no length)");
    if (!m_sdlStarted) {
        // The program keeps its own SIGINT/SIGTERM behaviour. SDL counts
        // the users of its audio part, so the output device is not disturbed.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return Fail(SDL_GetError());
        m_sdlStarted = true;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_samples.clear();
        // The reservation is what lets Receive's insert never reallocate on the audio thread.
        m_samples.reserve(maxSamples);
        m_limit = maxSamples;
    }
    m_full = false;
    m_clipped = false;
    m_peak = 0;
    // The -1 makes the first Receive stamp the arrival time.
    m_firstBufferNs = -1;

    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = BufferFrames(sampleRate);
    wanted.callback = &AudioCapture::Receive;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The 1 asks for a capture device. With no changes allowed, SDL converts to the requested
    // format, but the buffer size is still read back from `obtained`.
    m_device = SDL_OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
    if (m_device == 0)
        return Fail(SDL_GetError());
    m_rate = sampleRate;
    m_bufferFrames = obtained.samples;
    // The device opens paused; the callbacks start only here.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

void AudioCapture::Stop()
{
    if (m_device == 0)
        return;
    SDL_CloseAudioDevice(m_device); // joins the audio thread
    m_device = 0;
}

double AudioCapture::TakePeakDbfs()
{
    // The exchange resets the peak, so each call covers only what arrived since the previous one.
    // For example, a peak of 16384 gives 20·log10(0.5), about -6 dB.
    const int peak = m_peak.exchange(0);
    return peak > 0 ? 20.0 * std::log10(peak / 32768.0) : -120.0;
}

std::vector<int16_t> AudioCapture::Samples() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_samples;
}

double AudioCapture::BufferSeconds() const
{
    return m_rate > 0 ? static_cast<double>(m_bufferFrames) / m_rate : 0.0;
}

void AudioCapture::Receive(void* self, uint8_t* stream, int len)
{
    auto& capture = *static_cast<AudioCapture*>(self);
    if (capture.m_firstBufferNs < 0)
        capture.m_firstBufferNs = MonotonicNanos();
    const auto* samples = reinterpret_cast<const int16_t*>(stream);
    // `len` counts bytes, and each mono sample takes two of them.
    const std::size_t count = len > 0 ? static_cast<std::size_t>(len) / 2 : 0;
    int peak = 0;
    bool clipped = false;
    {
        const std::lock_guard<std::mutex> lock(capture.m_mutex);
        // `size` never exceeds `m_limit`, because at most `room` samples are appended, so this
        // subtraction cannot wrap.
        const std::size_t room = capture.m_limit - capture.m_samples.size();
        const std::size_t kept = std::min(count, room);
        capture.m_samples.insert(capture.m_samples.end(), samples, samples + kept);
        // Peak and clipping cover only the kept samples; whatever arrives past the limit is
        // dropped unseen.
        for (std::size_t i = 0; i < kept; ++i) {
            const int magnitude = std::abs(static_cast<int>(samples[i]));
            peak = std::max(peak, magnitude);
            clipped = clipped || magnitude >= 32767;
        }
        if (capture.m_samples.size() >= capture.m_limit)
            capture.m_full = true;
    }
    if (clipped)
        capture.m_clipped = true;
    int previous = capture.m_peak.load();
    // The loop only ever raises the stored peak. If TakePeakDbfs resets it to 0 in between, the
    // failed exchange reloads 0 and this buffer's peak is stored.
    while (peak > previous && !capture.m_peak.compare_exchange_weak(previous, peak)) {
    }
}

long long PlaybackAlignment(int64_t playedNs, double outputSeconds, int64_t capturedNs,
                            double inputSeconds, int sampleRate)
{
    const double heard = playedNs * 1e-9 + outputSeconds;
    const double firstSample = capturedNs * 1e-9 - inputSeconds;
    // Example: the model is heard at 1.000 + 0.010 s and the attempt's first sample was heard at
    // 1.030 − 0.030 = 1.000 s. At 48000 Hz that gives round(0.010 × 48000) = 480 samples to drop.
    return std::llround((heard - firstSample) * sampleRate);
}

std::vector<int16_t> ShiftedBy(const std::vector<int16_t>& samples, long long shift)
{
    const long long count = static_cast<long long>(samples.size());
    std::vector<int16_t> shifted(samples.size(), 0);
    for (long long i = 0; i < count; ++i) {
        // A positive shift reads from later samples and drops the leading ones; a negative shift
        // leaves zeros in front. For example, [a,b,c,d] shifted by 2 gives [c,d,0,0], and shifted
        // by -1 gives [0,a,b,c].
        const long long from = i + shift;
        if (from >= 0 && from < count)
            shifted[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(from)];
    }
    return shifted;
}
