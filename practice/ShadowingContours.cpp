/*
 * Resamples the attempt's pitch, already laid on the model's frames, and the model's own pitch
 * onto the display's frame grid with ContourOnFrames, and remembers which recording they belong
 * to.
 */
#include "ShadowingContours.h"

bool ShadowingContours::Place(const VoiceAnalysis& model,
                              const std::vector<double>& ownPitchOnModel, long long rangeStart,
                              const Grid& grid, const std::string& recordingPath)
{
    if (grid.frames < 1 || grid.hop < 1)
        return false;
    m_own =
        ContourOnFrames(model, ownPitchOnModel, rangeStart, grid.frames, grid.hop, grid.frameSize);
    m_model =
        ContourOnFrames(model, model.pitchHz, rangeStart, grid.frames, grid.hop, grid.frameSize);
    m_path = recordingPath;
    return true;
}
