#pragma once

#include <cstddef>
#include <cstdint>

// Where the audio device takes its sound from, frame by frame. Read runs on
// SDL's audio thread, so it must not block, allocate or take the GUI's locks.
class AudioSource
{
public:
    virtual ~AudioSource() = default;
    // Writes up to `frames` interleaved signed 16-bit frames to `out` and
    // returns how many it wrote: fewer when the rest is not ready yet or the
    // sound has ended (the device plays silence for the rest).
    virtual std::size_t Read(int16_t* out, std::size_t frames) = 0;
    // True once the sound's last frame has been read.
    virtual bool Finished() const = 0;
};
