#pragma once

#include <wx/dc.h>

#include "CanvasPainter.h"

// The waveform strip of the upper canvas: raw sample values, with `top`
// drawn on the plot's top edge and `bottom` on its bottom edge.
struct WaveInput {
    const double* samples = nullptr;
    int count = 0;
    double top = 0.0;
    double bottom = 0.0;
};

// One spectrum in dB; bins lowBin up to (not including) highBin are spread
// over the plot width, bottomLevel .. topLevel over its height.
struct SpectrumInput {
    const double* spectrum = nullptr;
    int count = 0;
    int lowBin = 0;
    int highBin = 0;
    double bottomLevel = 0.0;
    double topLevel = 0.0;
};

// Clears the picture to white, draws the black plot frame and the waveform:
// a polyline through every sample below 4 samples per column, otherwise one
// min-max stroke per group of whole samples-per-column (the samples after the
// last full group are left out). Returns false when there was no waveform to
// draw (no samples, or no plot width).
bool RenderWave(wxDC& dc, const CanvasGeometry& canvas, const WaveInput& wave);

// Paints the plot black inside a midnight-blue frame and draws the spectrum
// curve over it, two rows below the plot's level scale. Returns false when
// there was no spectrum.
bool RenderSpectrum(wxDC& dc, const CanvasGeometry& canvas, const SpectrumInput& spectrum);

// Colour of the spectrum curve: the frame's midnight-blue pen draws it too.
inline constexpr const char* kSpectrumCurveColour = "MIDNIGHT BLUE";
