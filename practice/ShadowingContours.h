#pragma once

#include <string>
#include <vector>

#include "ShadowComparison.h"

// The two pitch lines drawn over the time-frequency display after an
// attempt: the learner's (the attempt's pitch laid on the model's frames) and
// the model's, both on the display's frames, with the recording they belong
// to and whether the learner wants them shown. The display itself stays with
// the caller.
class ShadowingContours
{
public:
    // The display's frames: `frames` frames `hop` samples apart, each
    // `frameSize` samples wide (ContourOnFrames).
    struct Grid {
        int frames = 0;
        int hop = 0;
        int frameSize = 0;
    };

    // Lays the last attempt's lines on `grid` of the recording at
    // `recordingPath` (UTF-8), the model starting at its sample `rangeStart`;
    // `ownPitchOnModel` is the attempt's pitch on the model's pitch frames.
    // False, with the lines before kept, when the grid has no frame.
    bool Place(const VoiceAnalysis& model, const std::vector<double>& ownPitchOnModel,
               long long rangeStart, const Grid& grid, const std::string& recordingPath);

    // Whether the lines are to be drawn (the menu's check item); shown at first.
    void SetShown(bool shown) { m_shown = shown; }
    bool Shown() const { return m_shown; }
    // True when lines have been placed for the recording at `recordingPath`.
    bool BelongTo(const std::string& recordingPath) const
    {
        return !m_own.empty() && m_path == recordingPath;
    }

    // What the display is handed: the lines while shown, else nullptr; the
    // counts are the lines' frames either way.
    const double* Own() const { return m_shown ? m_own.data() : nullptr; }
    int OwnFrames() const { return static_cast<int>(m_own.size()); }
    const double* Model() const { return m_shown ? m_model.data() : nullptr; }
    int ModelFrames() const { return static_cast<int>(m_model.size()); }

private:
    std::vector<double> m_own;
    std::vector<double> m_model;
    std::string m_path;
    bool m_shown = true;
};
