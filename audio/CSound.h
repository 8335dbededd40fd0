#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "PlayProgram.h"
#include "WaveImage.h"

// A sound made from an in-memory WAV image (16-bit PCM, one or two channels),
// played asynchronously on the process's audio device. The object keeps its
// own copy of the image, shared with the device while it plays.
class CSound
{
public:
    CSound() = default;
    ~CSound() = default;
    CSound(const CSound&) = delete;
    CSound& operator=(const CSound&) = delete;

    // Copies the image; false (and empty) when it is not a WAV image this
    // class can play.
    bool Create(std::size_t size, const void* data);
    bool IsOk() const { return m_image != nullptr; }
    // Starts playing and returns at once; a sound still playing is replaced.
    // When no audio device can be opened, logs why the first time and
    // returns false.
    bool Play();
    // Plays the image as `program` says (speed, repeats, pause between the
    // copies); its range and rate are the image's own. A single copy at full
    // speed is Play() itself: the device gets the image's samples as they are.
    bool Play(PlayProgram program);
    // Silences any sound of the process.
    static void Stop();
    // Closes the audio device and SDL at program end.
    static void Shutdown();

    // The image as copied by Create; empty when none.
    const std::vector<uint8_t>& Image() const;
    const WaveImageFormat& Format() const { return m_format; }

private:
    bool Report(bool played);

    std::shared_ptr<const std::vector<uint8_t>> m_image;
    WaveImageFormat m_format;
};
