#pragma once

// Speech and WAV files for tests, made at test time: espeak-ng speaks, a
// small reader takes its 16-bit mono output back.

#include <cstdint>
#include <string>
#include <vector>

namespace spoken
{

struct Audio {
    int sampleRate = 0;
    std::vector<int16_t> samples;
};

// Runs a program with its arguments (no shell); true when it exits with 0.
bool Run(const std::vector<std::string>& arguments);

// Reads a 16-bit PCM mono WAV file (any chunk layout); empty on failure.
Audio ReadWav(const std::string& path);

// Writes a canonical 44-byte-header 16-bit PCM mono WAV file.
bool WriteWav(const std::string& path, const Audio& audio);

// `text` spoken by espeak-ng with `voice` at `wordsPerMinute`; empty when
// espeak-ng is missing or fails.
Audio Speak(const std::string& text, const std::string& voice = "en-us", int wordsPerMinute = 150);

// The audio without its leading and trailing samples of magnitude below `level`.
Audio Trimmed(const Audio& audio, int level = 64);

} // namespace spoken
