#pragma once

#include "WorkArray.h"

// Every array the analysis of one recording needs. N = m_ssftSize samples per
// frame, F = m_repeatTimes frames; maps hold F rows of N/2 bins, frame-major.
//
// The arrays outlive a load: Allocate keeps their storage when the new sizes
// fit and replaces only what must grow, so a pointer taken from an array stays
// valid until an Allocate grows or frees it. The maps are not cleared on a
// load: the analysis overwrites them, and the dB maps are not shown before a
// run has finished. The rows of the plain and restored maps that a reader can
// see before a full run (row 0 after the single-frame analysis, the rows of a
// cancelled run) are the same as with new arrays: the rows a cancelled run did
// not reach read as zeros (see ClearLeftovers).
//
// Only two of the four maps take memory at a time. The end of a run converts
// the plain and restored maps to decibels where they lie and hands their
// storage to the dB maps (TakeConvertedMaps); the plain and restored maps
// then read as zeros on the dB maps' former storage, whose pages went back to
// the system, until the next run writes them. A map's storage thus moves
// between the two members, but it is never freed before an Allocate.
class CWorkMemory
{
public:
    CWorkMemory() = default;
    virtual ~CWorkMemory() = default;

    // Sizes every array for frames of frameSize samples (a power of two from
    // 4 to 65,536), `frames` frames `interval` samples apart, from `available`
    // samples. 0 success; 1 allocation failure (object left empty); 2 too few
    // samples for the span, fewer than one frame, or an unusable frame size or
    // interval (nothing changed). All-or-nothing. The frame arrays and the
    // tracks are set to 0; the span and the maps keep whatever their storage
    // held (zeros when it is new).
    int Allocate(int frameSize, int available, int interval, int frames);

    // True until a successful Allocate (and after a failed one).
    bool IsEmpty() const;

    // Bookkeeping of the writers: rows 0 .. rows-1 of m_powerMap and
    // m_restoredMap now hold values of this recording.
    void NoteRowsWritten(int rows);
    // Sets the rows of m_powerMap and m_restoredMap that still hold an earlier
    // recording's values to 0, as they would be in new arrays (after a
    // cancelled run).
    void ClearLeftovers();
    // After m_powerMap and m_restoredMap have been converted to the dB maps in
    // place: they become m_powerDbMap and m_restoredDbMap (storage and
    // values), and the plain and restored maps get the dB maps' former
    // storage with every value 0 and its pages given back to the system.
    void TakeConvertedMaps();
    // True from TakeConvertedMaps until the plain or restored maps are
    // written again (NoteRowsWritten) or the memory is sized anew: the dB
    // maps hold the converted run and the plain and restored maps nothing.
    bool ConvertedMapsTaken() const { return m_convertedMapsTaken; }

    // The sizes under plain names, for code that does not speak the
    // members' historical ones.
    // Samples per frame (N, m_ssftSize).
    int FrameSize() const { return m_ssftSize; }
    // Bins of one spectrum or of one map row (N/2).
    int Bins() const { return m_ssftSize / 2; }
    // Samples between the starts of two frames (m_interval).
    int Hop() const { return m_interval; }
    // Frames of the analysed span (F, m_repeatTimes).
    int Frames() const { return m_repeatTimes; }
    // The analysed span: its raw sample values (m_spanSamples) and their
    // number (m_executionSize).
    const double* SpanSamples() const { return m_spanSamples.data(); }
    int SpanLength() const { return m_executionSize; }

    WorkArray m_harmonicPowerTrack;
    WorkArray m_powerTrack;
    WorkArray m_pitchLevelTrack;
    WorkArray m_pitchTrack;
    WorkArray m_spanSamples;
    WorkArray m_fftReal, m_fftImag;
    WorkArray m_power, m_phase;
    WorkArray m_restored;
    WorkArray m_powerMap;
    WorkArray m_powerDb;
    WorkArray m_restoredMap;
    WorkArray m_restoredDb;
    WorkArray m_powerDbMap;
    WorkArray m_restoredDbMap;

    // Set by the end-of-run conversion, which leaves in m_powerTrack each
    // frame's sum of plain levels (as ratios to the peak) for the tracks to
    // start from; cleared by whatever makes those sums stale.
    bool m_powerTrackHoldsFrameLevels = false;

    int m_ssftSize = 0;
    int m_executionSize = 0;
    int m_subSize = 0;
    int m_subLastBin = 0;
    int m_subFirstBin = 0;
    int m_interval = 0;
    int m_repeatTimes = 0;

private:
    void Release();

    // Leading rows of the plain and restored maps that hold this recording's
    // values (or zeros).
    int m_rowsOfThisRecording = 0;
    bool m_convertedMapsTaken = false;
};
