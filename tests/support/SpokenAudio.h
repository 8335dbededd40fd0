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

// A talk made of spoken sentences joined by pauses, with where each sentence
// lies in it (seconds).
struct Talk {
    Audio audio;
    struct Span {
        double start = 0.0;
        double end = 0.0;
    };
    std::vector<Span> sentences;
};

// Speaks each sentence (trimmed of its silence), puts `pauses[k]` seconds of
// silence before sentence k and `pauses.back()` after the last, and adds
// Gaussian noise of `noise` (16-bit units, fixed seed). Empty audio when
// espeak-ng fails.
Talk MakeTalk(const std::vector<std::string>& sentences, const std::vector<double>& pauses,
              const std::string& voice, int wordsPerMinute, double noise);

// Converts an audio file with sox: `sox from OPTIONS... to`.
bool Convert(const std::string& from, const std::string& to,
             const std::vector<std::string>& options = {});

// Makes a video with ffmpeg: a small still picture (H.264) with `sound` as
// its AAC audio (none when empty) and each of `subtitles` as a mov_text
// stream, `seconds` long; `options` come last before `to` (later codec
// options override these, "-metadata:s:s:0 language=eng" names languages).
bool MakeVideo(const std::string& sound, const std::vector<std::string>& subtitles, double seconds,
               const std::string& to, const std::vector<std::string>& options = {});

// Writes a picture subtitle file (PGS, two empty display sets at 1 s and
// 2 s), made by hand.
bool WritePictureSubtitles(const std::string& path);

// Writes the first half of a file and a little more, as a download that
// stopped would leave it. (Half alone would end an MP3 file of constant bit
// rate right after a frame: a whole, shorter file.)
bool WriteCutCopy(const std::string& from, const std::string& to);

// Writes a 16-bit PCM mono WAV file with a LIST (INFO) chunk between the
// format chunk and the data chunk, as many editors write it.
bool WriteWavWithList(const std::string& path, const Audio& audio);

} // namespace spoken
