#pragma once

#include <wx/dc.h>

#include "CanvasPainter.h"
#include "TimeFrequencyRenderer.h"

// The learner's own pitch contour, already warped onto the model's frames:
// one pitch in Hz per frame of the time-frequency image (below 5 Hz: none),
// on the pitch overlay's scale. The model's contour from the same tracker is
// drawn the same way under its own colour and legend line.
struct OwnContourInput {
    const double* pitch = nullptr;
    int count = 0;
    double pitchTop = 0.0;    // Hz on the plot's top edge
    double pitchBottom = 0.0; // Hz on its bottom edge
    bool model = false;       // the model's contour rather than the learner's
};

// Draws the contour (the learner's in magenta, the model's in coral) over the image of `span`
// (after the pitch overlay, so that it stays visible where both lie), joining neighbouring frames
// that IsContinuousPitch joins and marking a voiced frame without such a neighbour with a dot, and
// adds its legend line under the overlay's. Unvoiced frames get nothing. Does nothing without a
// contour.
void RenderOwnContour(wxDC& dc, const CanvasGeometry& canvas, const ImageSpan& span,
                      const OwnContourInput& in);
