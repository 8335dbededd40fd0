#pragma once

#include <wx/dc.h>

#include "CanvasPainter.h"
#include "TimeFrequencyRenderer.h"

// The tracks drawn over the time-frequency image: pitch in Hz per frame
// (below 5 Hz means no pitch) and up to three relative powers, 0..1 per frame.
// Absent power tracks are null.
struct PitchOverlayInput {
    const double* pitch = nullptr;
    int count = 0;
    double pitchTop = 0.0;    // Hz on the plot's top edge
    double pitchBottom = 0.0; // Hz on its bottom edge
    const double* powerOnPitch = nullptr;
    const double* power = nullptr;
    const double* powerOnHarmonics = nullptr;
    int sampleRate = 0; // of the image below: the pitch scale stops at half of it
};

// The pitch test for joining two neighbouring entries: both voiced (at least
// 5 Hz) and the larger less than 1.7 times the smaller. Long recordings are
// drawn as bars over groups of entries; a group passes when its smallest and
// largest pitch pass this test, i.e. when every entry of the group is voiced
// and the pitch stays within that ratio across the whole group.
bool IsContinuousPitch(double a, double b);

// Draws the tracks (lined up with an image of `span`), the legend and the
// right-hand pitch scale. Does nothing without a pitch track.
void RenderPitchOverlay(wxDC& dc, const CanvasGeometry& canvas, const ImageSpan& span,
                        const PitchOverlayInput& in);

// The coral tick marks of the pitch scale at the right edge.
void RenderPitchTicks(wxDC& dc, const CanvasGeometry& canvas, double pitchTop, double pitchBottom,
                      int sampleRate);
