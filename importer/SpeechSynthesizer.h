#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Speech made by espeak-ng's library from text: the model voice that a
// transcript is aligned with. The library is one instance per process with
// one callback, so every use of it goes through this unit, one at a time.

struct SpeechOptions {
    std::string voice = "en";
    int wordsPerMinute = 175;
};

// Receives what Speak makes.
class SpeechSink
{
public:
    virtual ~SpeechSink() = default;
    virtual void Samples(const int16_t* samples, std::size_t count) = 0;
    // A word begins `byteOffset` bytes into the text, `sample` samples into
    // the speech of this text.
    virtual void Word(std::size_t byteOffset, long long sample) = 0;
    // Polled while speaking; true stops it.
    virtual bool Cancelled() = 0;
};

class SpeechSynthesizer
{
public:
    explicit SpeechSynthesizer(SpeechOptions options = {});

    // False, with Error() set, when the library or its voice cannot be used.
    bool Ready() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }
    // The rate of the samples, in Hz.
    int SampleRate() const { return m_sampleRate; }

    // Speaks `text` (UTF-8) into `sink`. False when it was cancelled or the
    // library failed (then Error() says so).
    bool Speak(const std::string& text, SpeechSink& sink);

private:
    SpeechOptions m_options;
    int m_sampleRate = 0;
    std::string m_error;
};
