#include "SpeechSynthesizer.h"

#include <cmath>
#include <mutex>
#include <vector>

#include <espeak-ng/speak_lib.h>

namespace
{

// The library keeps its voice, its parameters and its callback for the
// whole process; this lock keeps two synthesizers from mixing them.
std::mutex& LibraryLock()
{
    static std::mutex lock;
    return lock;
}

// The sample rate the library was set up with, or -1 when it could not be
// (its data missing); called under the lock.
int InitialiseLibrary()
{
    static const int rate =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    return rate;
}

// What the callback needs of one Speak call; reached through the events'
// user data, which the library hands back with every block.
struct Speaking {
    SpeechSink* sink = nullptr;
    int sampleRate = 0;
    // Byte offset of each character of the text: the library counts
    // characters from 1.
    std::vector<std::size_t> characterOffsets;
    bool cancelled = false;
};

int OnSpeech(short* samples, int count, espeak_EVENT* events)
{
    auto* speaking = static_cast<Speaking*>(events->user_data);
    if (speaking == nullptr)
        return 0;
    for (const espeak_EVENT* e = events; e->type != espeakEVENT_LIST_TERMINATED; ++e) {
        if (e->type != espeakEVENT_WORD)
            continue;
        const std::vector<std::size_t>& offsets = speaking->characterOffsets;
        const std::size_t character = e->text_position > 0 ? e->text_position - 1 : 0;
        const std::size_t byte = character < offsets.size() ? offsets[character] : offsets.back();
        speaking->sink->Word(byte, std::llround(e->audio_position * speaking->sampleRate / 1000.0));
    }
    if (samples != nullptr && count > 0)
        speaking->sink->Samples(samples, static_cast<std::size_t>(count));
    if (speaking->sink->Cancelled()) {
        speaking->cancelled = true;
        return 1;
    }
    return 0;
}

std::vector<std::size_t> CharacterOffsets(const std::string& text)
{
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            offsets.push_back(i);
    offsets.push_back(text.size());
    return offsets;
}

} // namespace

SpeechSynthesizer::SpeechSynthesizer(SpeechOptions options) : m_options(std::move(options))
{
    const std::lock_guard<std::mutex> hold(LibraryLock());
    m_sampleRate = InitialiseLibrary();
    if (m_sampleRate <= 0) {
        m_error = "音声合成（espeak-ng）を使えません: データが見つかりません。";
        return;
    }
    if (espeak_SetVoiceByName(m_options.voice.c_str()) != EE_OK)
        m_error = "音声合成（espeak-ng）の声 " + m_options.voice + " がありません。";
}

bool SpeechSynthesizer::Speak(const std::string& text, SpeechSink& sink)
{
    if (!Ready())
        return false;
    const std::lock_guard<std::mutex> hold(LibraryLock());
    espeak_SetSynthCallback(OnSpeech);
    espeak_SetVoiceByName(m_options.voice.c_str());
    espeak_SetParameter(espeakRATE, m_options.wordsPerMinute, 0);
    Speaking speaking;
    speaking.sink = &sink;
    speaking.sampleRate = m_sampleRate;
    speaking.characterOffsets = CharacterOffsets(text);
    const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, &speaking);
    if (speaking.cancelled)
        return false;
    if (result != EE_OK) {
        m_error = "音声合成（espeak-ng）に失敗しました。";
        return false;
    }
    return true;
}
