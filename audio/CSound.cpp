/*
 * Holds one WAV image and plays it through the shared AudioDevice. Create checks the header and
 * keeps a copy of the bytes. Play hands the data region to the device directly, or runs it through
 * a ProgramSource when the play program changes speed or repeats. Report logs only the device's
 * first failure.
 */
#include "CSound.h"

#include <wx/log.h>
#include <wx/string.h>

#include "AudioDevice.h"
#include "ProgramSource.h"

bool CSound::Create(std::size_t size, const void* data)
{
    // Clearing first means a failed Create leaves an empty sound rather than the previous one.
    m_image.reset();
    m_format = WaveImageFormat{};
    const auto* bytes = static_cast<const uint8_t*>(data);
    WaveImageFormat format;
    if (!ReadWaveImageFormat(bytes, size, format))
        return false;
    // The bytes are copied into a shared vector, so a sound still playing keeps its data even
    // after this object is given a new image.
    m_image = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
    m_format = format;
    return true;
}

bool CSound::Play()
{
    if (!IsOk())
        return false;
    AudioDevice::Pcm pcm;
    pcm.bytes = m_image;
    pcm.offset = m_format.dataOffset;
    pcm.length = m_format.dataBytes;
    pcm.sampleFreq = m_format.sampleFreq;
    pcm.channels = m_format.channels;
    return Report(AudioDevice::Instance().Play(std::move(pcm)));
}

bool CSound::Play(PlayProgram program)
{
    if (!IsOk())
        return false;
    const int channels = m_format.channels;
    program.sampleFreq = m_format.sampleFreq;
    // Each frame takes two bytes per channel. For example, 88200 data bytes in stereo give 22050
    // frames.
    program.rangeFrames = static_cast<int>(m_format.dataBytes / (2 * channels));
    // A plain single pass skips the decoding below and plays the bytes as they are.
    if (program.IsPlainCopy() && program.repeats == 1)
        return Play();
    auto range = std::make_shared<std::vector<int16_t>>(m_format.dataBytes / 2);
    const uint8_t* from = m_image->data() + m_format.dataOffset;
    for (std::size_t i = 0; i < range->size(); ++i)
        (*range)[i] = static_cast<int16_t>(from[2 * i] | (from[2 * i + 1] << 8));
    auto source = std::make_shared<ProgramSource>(std::move(range), channels, program);
    return Report(AudioDevice::Instance().Play(std::move(source), program.sampleFreq, channels));
}

bool CSound::Report(bool played)
{
    if (played)
        return true;
    // Said once: a machine without sound would otherwise fill the log.
    const std::string why = AudioDevice::Instance().TakeUnreportedFailure();
    if (!why.empty())
        wxLogMessage("%s", wxString::FromUTF8(
                               "音声を再生できません（オーディオデバイスを開けませんでした: ") +
                               wxString::FromUTF8(why.c_str()) + wxString::FromUTF8("）。"));
    return false;
}

void CSound::Stop()
{
    AudioDevice::Instance().Stop();
}

void CSound::Shutdown()
{
    AudioDevice::Instance().Shutdown();
}

const std::vector<uint8_t>& CSound::Image() const
{
    static const std::vector<uint8_t> none;
    // The static empty vector keeps the returned reference valid when no image is loaded.
    return m_image ? *m_image : none;
}
