#include "CSound.h"

#include <wx/log.h>
#include <wx/string.h>

#include "AudioDevice.h"

bool CSound::Create(std::size_t size, const void* data)
{
    m_image.reset();
    m_format = WaveImageFormat{};
    const auto* bytes = static_cast<const uint8_t*>(data);
    WaveImageFormat format;
    if (!ReadWaveImageFormat(bytes, size, format))
        return false;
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
    AudioDevice& device = AudioDevice::Instance();
    if (device.Play(std::move(pcm)))
        return true;
    // Said once: a machine without sound would otherwise fill the log.
    const std::string why = device.TakeUnreportedFailure();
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
    return m_image ? *m_image : none;
}
