#include "CWorkMemory.h"

#include <algorithm>
#include <initializer_list>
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

// Gives the array `count` entries. Storage that is large enough is kept with
// its values; otherwise the old storage is freed before the new is taken, so
// old and new never coexist. Returns true when the storage was kept.
bool Fit(WorkArray& array, size_t count)
{
    if (count <= array.capacity()) {
        array.resize(count);
        return true;
    }
    WorkArray().swap(array);
    array.resize(count);
    return false;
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
    bool mapsKept = true;
    try {
        if (mapSize > kLargestArray) {
            throw std::bad_alloc();
        }
        for (auto* track :
             {&m_harmonicPowerTrack, &m_powerTrack, &m_pitchLevelTrack, &m_pitchTrack}) {
            Fit(*track, frames);
            std::fill(track->begin(), track->end(), 0.0);
        }
        Fit(m_spanSamples, span);
        for (auto* frameArray :
             {&m_fftReal, &m_fftImag, &m_power, &m_phase, &m_restored, &m_powerDb, &m_restoredDb}) {
            Fit(*frameArray, frameSize);
            std::fill(frameArray->begin(), frameArray->end(), 0.0);
        }
        for (auto* map : {&m_powerMap, &m_restoredMap, &m_powerDbMap, &m_restoredDbMap}) {
            mapsKept = Fit(*map, mapSize) && mapsKept;
        }
    } catch (const std::bad_alloc&) {
        Release();
        return 1;
    } catch (const std::length_error&) {
        Release();
        return 1;
    }
    m_ssftSize = frameSize;
    m_subSize = 4;
    m_subLastBin = 1;
    m_subFirstBin = 0;
    m_interval = interval;
    m_repeatTimes = frames;
    m_executionSize = static_cast<int>(span);
    // New storage reads as zeros, as the rows of this recording not yet
    // written would; kept storage holds the previous recording's values.
    m_rowsOfThisRecording = mapsKept ? 0 : frames;
    m_convertedMapsTaken = false;
    m_powerTrackHoldsFrameLevels = false;
    return 0;
}

bool CWorkMemory::IsEmpty() const
{
    return m_ssftSize == 0 || m_repeatTimes < 1 ||
           m_spanSamples.size() != static_cast<size_t>(m_executionSize);
}

void CWorkMemory::NoteRowsWritten(int rows)
{
    m_rowsOfThisRecording = std::max(m_rowsOfThisRecording, std::min(rows, m_repeatTimes));
    m_convertedMapsTaken = m_convertedMapsTaken && rows < 1;
}

void CWorkMemory::ClearLeftovers()
{
    const size_t bins = static_cast<size_t>(m_ssftSize / 2);
    const size_t from = std::min(m_powerMap.size(), bins * m_rowsOfThisRecording);
    for (auto* map : {&m_powerMap, &m_restoredMap}) {
        std::fill(map->begin() + from, map->end(), 0.0);
    }
    m_rowsOfThisRecording = m_repeatTimes;
}

void CWorkMemory::TakeConvertedMaps()
{
    m_powerDbMap.swap(m_powerMap);
    m_restoredDbMap.swap(m_restoredMap);
    ReleasePages(m_powerMap);
    ReleasePages(m_restoredMap);
    // Zeros throughout, as in new arrays: nothing is left over.
    m_rowsOfThisRecording = m_repeatTimes;
    m_convertedMapsTaken = true;
}

void CWorkMemory::Release()
{
    for (auto* array :
         {&m_harmonicPowerTrack, &m_powerTrack, &m_pitchLevelTrack, &m_pitchTrack, &m_spanSamples,
          &m_fftReal, &m_fftImag, &m_power, &m_phase, &m_restored, &m_powerMap, &m_powerDb,
          &m_restoredMap, &m_restoredDb, &m_powerDbMap, &m_restoredDbMap}) {
        WorkArray().swap(*array);
    }
    m_ssftSize = 0;
    m_executionSize = 0;
    m_subSize = 0;
    m_subLastBin = 0;
    m_subFirstBin = 0;
    m_interval = 0;
    m_repeatTimes = 0;
    m_rowsOfThisRecording = 0;
    m_convertedMapsTaken = false;
    m_powerTrackHoldsFrameLevels = false;
}
