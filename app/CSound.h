#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A sound made from an in-memory WAV image (16-bit PCM), played asynchronously
// on the SDL audio device. The object keeps its own copy of the image.
class CSound
{
public:
    CSound() = default;
    ~CSound();
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Copies the image; false when it is not a WAV image this class can play.
    bool Create(std::size_t size, const void* data);
    bool IsOk() const { return !m_image.empty(); }
    // Starts playing and returns at once; a sound still playing is replaced.
    bool Play();
    // Silences any sound of the process.
    static void Stop();
    // Closes the audio device and SDL at program end.
    static void Shutdown();

private:
    std::vector<uint8_t> m_image;
};
