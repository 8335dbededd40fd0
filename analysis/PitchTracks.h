#pragma once

#include "CWorkMemory.h"

// The pitch and level tracks drawn over the time-frequency display, from the
// plain and restored dB maps (m_powerDbMap, m_restoredDbMap) of a finished
// whole-span analysis. Per frame, in their final scale:
//  - m_pitchTrack: pitch in Hz, 0 where none was found;
//  - m_pitchLevelTrack: plain level at the pitch bin, scaled to 0 .. 0.98
//    between the weakest and strongest frame (0 when all are equal);
//  - m_powerTrack: frame power relative to the loudest frame, -160 .. 0 dB
//    scaled to 0 .. 1;
//  - m_harmonicPowerTrack: power on the pitch's harmonics relative to the
//    largest, -160 .. 0 dB scaled to 0 .. 1.
// The pitch is searched from 100 to 500 Hz in frames at most 30 dB below the
// loudest, moved down an octave while the half bin is within 40 dB, kept
// only when its second harmonic is within 40 dB, and dropped when the
// strongest component lies above 2 kHz or there is energy of -40 dB or more
// from 6 kHz up. A sample rate of 0 or less finds no pitch. Frames are
// spread over `threads` threads (0: one per core). The frame powers are the
// sums that FinishSpanAnalysis left in m_powerTrack when it says so
// (m_powerTrackHoldsFrameLevels), else they are summed from the plain dB
// map. Nothing is done for an empty memory.
void ComputeTracks(CWorkMemory& memory, int sampleFreq, int threads = 0);
