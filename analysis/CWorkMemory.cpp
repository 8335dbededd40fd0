#include "CWorkMemory.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace
{

// Beyond this many doubles per array an allocation is refused outright (it
// could not be meant for a recording of 441,000 samples).
constexpr long long kLargestArray = std::numeric_limits<int>::max();

// Frames are powers of two from 4 to 65,536 samples (the program uses 2048
// and 4096).
bool IsFrameSize(int n)
{
    return n >= 4 && n <= 65536 && (n & (n - 1)) == 0;
}

} // namespace

int CWorkMemory::Allocate(int frameSize, int available, int interval, int frames)
{
    // A recording too short for one frame (frames < 1) cannot be analysed:
    // its span would be shorter than a frame.
    if (!IsFrameSize(frameSize) || interval < 1 || frames < 1) {
        return 2;
    }
    const long long span = frameSize + static_cast<long long>(interval) * (frames - 1);
    if (available < span) {
        return 2;
    }
    const long long mapSize = static_cast<long long>(frameSize) * frames / 2;
    Release(); // the old arrays go first, so old and new never coexist
    CWorkMemory sized;
    try {
        if (mapSize > kLargestArray) {
            throw std::bad_alloc();
        }
        sized.m_harmonicPowerTrack.resize(frames);
        sized.m_powerTrack.resize(frames);
        sized.m_pitchLevelTrack.resize(frames);
        sized.m_pitchTrack.resize(frames);
        sized.m_spanSamples.resize(span);
        for (auto* frameArray : {&sized.m_fftReal, &sized.m_fftImag, &sized.m_power, &sized.m_phase,
                                 &sized.m_restored, &sized.m_powerDb, &sized.m_restoredDb}) {
            frameArray->resize(frameSize);
        }
        for (auto* map : {&sized.m_powerMap, &sized.m_restoredMap, &sized.m_powerDbMap,
                          &sized.m_restoredDbMap}) {
            map->resize(mapSize);
        }
    } catch (const std::bad_alloc&) {
        return 1;
    } catch (const std::length_error&) {
        return 1;
    }
    SwapArrays(sized);
    m_ssftSize = frameSize;
    m_subSize = 4;
    m_subLastBin = 1;
    m_subFirstBin = 0;
    m_interval = interval;
    m_repeatTimes = frames;
    m_executionSize = static_cast<int>(span);
    return 0;
}

bool CWorkMemory::IsEmpty() const
{
    return m_ssftSize == 0 || m_repeatTimes < 1 ||
           m_spanSamples.size() != static_cast<size_t>(m_executionSize);
}

void CWorkMemory::SwapArrays(CWorkMemory& other)
{
    m_harmonicPowerTrack.swap(other.m_harmonicPowerTrack);
    m_powerTrack.swap(other.m_powerTrack);
    m_pitchLevelTrack.swap(other.m_pitchLevelTrack);
    m_pitchTrack.swap(other.m_pitchTrack);
    m_spanSamples.swap(other.m_spanSamples);
    m_fftReal.swap(other.m_fftReal);
    m_fftImag.swap(other.m_fftImag);
    m_power.swap(other.m_power);
    m_phase.swap(other.m_phase);
    m_restored.swap(other.m_restored);
    m_powerMap.swap(other.m_powerMap);
    m_powerDb.swap(other.m_powerDb);
    m_restoredMap.swap(other.m_restoredMap);
    m_restoredDb.swap(other.m_restoredDb);
    m_powerDbMap.swap(other.m_powerDbMap);
    m_restoredDbMap.swap(other.m_restoredDbMap);
}

void CWorkMemory::Release()
{
    CWorkMemory empty;
    SwapArrays(empty);
    m_ssftSize = 0;
    m_executionSize = 0;
    m_subSize = 0;
    m_subLastBin = 0;
    m_subFirstBin = 0;
    m_interval = 0;
    m_repeatTimes = 0;
}
