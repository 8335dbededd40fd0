/*
 * Create copies the caller's bytes into m_image, so IsOk is true for any non-empty image.
 */
#include "CSound.h"

#include <cstring>

// Placeholder until the SDL backend lands.
CSound::~CSound() = default;
bool CSound::Create(std::size_t size, const void* data)
{
    m_image.resize(size);
    std::memcpy(m_image.data(), data, size);
    return true;
}
bool CSound::Play()
{
    return false;
}
void CSound::Stop() {}
void CSound::Shutdown() {}
