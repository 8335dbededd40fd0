#pragma once

#include <wx/dc.h>
#include <wx/gdicmn.h>

#include "CanvasPainter.h"

// A time-frequency map in dB, frame-major (entry frame * bins + bin; bin k
// lies at k * sampleRate / (2 * bins) Hz), with the displayed frequency range
// in Hz and the level range in dB that maps to black .. white.
struct TimeFrequencyInput {
    const double* data = nullptr;
    int frames = 0;
    int bins = 0;
    int sampleRate = 0;
    int hop = 0;
    int low = 0;
    int high = 0;
    double bottomLevel = 0.0;
    double topLevel = 0.0;
};

// Where the image lies in the plot: it covers frames * hop of the
// frames * hop + 2 * bins samples the plot width stands for, centred.
struct ImageSpan {
    int width = 0;  // Wi, image columns
    int margin = 0; // M, image column i is bitmap column x0 + M + i
};

ImageSpan TimeFrequencyImageSpan(int frames, int hop, int bins, int plotWidth);

// A displayed frequency range cut to what the sampling rate can show.
struct FrequencyRange {
    int low = 0;
    int high = 0;
};

// Cuts [low, high] to [0, sampleRate / 2].
FrequencyRange ClampFrequencyRange(int low, int high, int sampleRate);

// Bitmap row of scale value v on a scale that runs from lo on row H - 2 up to
// hi on row 2 (computed in 64 bits: the products outgrow an int).
int ScaleRow(long long v, long long lo, long long hi, int canvasHeight);

// Draws the tick marks of a vertical scale from lo to hi: a short tick every
// 1000 (every 100 below a range of 1000) and a long one every 5000, each a
// line on its row from column xStart to shortEnd or longEnd (not included).
void DrawScaleTicks(wxDC& dc, int canvasHeight, int lo, int hi, int xStart, int shortEnd,
                    int longEnd);

// Clears the picture to white, paints the plot black and draws the white left
// frequency axis with its ticks for [low, high] Hz.
void RenderFrequencyTicks(wxDC& dc, const CanvasGeometry& canvas, int sampleRate, int low,
                          int high);

// Whether the image and its labels can be drawn at all: data present and a
// frequency range that is not empty once cut to the sampling rate.
bool CanRenderTimeFrequency(const TimeFrequencyInput& in);

// The bitmap rectangle the image covers: columns x0 + M .. x0 + M + Wi - 1,
// rows 3 .. H - 2. Empty when CanRenderTimeFrequency does not hold or the
// plot has no room.
wxRect TimeFrequencyImageArea(const CanvasGeometry& canvas, const TimeFrequencyInput& in);

// Packed RGB pixels that stand for a rectangle of the picture: bitmap pixel
// (x, y) is at rgb + ((y - origin.y) * width + (x - origin.x)) * 3.
struct PixelBlock {
    unsigned char* rgb = nullptr;
    int width = 0;
    wxPoint origin;
};

// Writes the grey-level image (every pixel of TimeFrequencyImageArea) into
// `block`, which must cover that area: bilinear in time and frequency,
// bottomLevel black, topLevel white, clipped.
void RenderTimeFrequencyPixels(const PixelBlock& block, const CanvasGeometry& canvas,
                               const TimeFrequencyInput& in);

// Writes the white high and low frequency labels at the left of the plot.
void RenderTimeFrequencyLabels(wxDC& dc, const CanvasGeometry& canvas,
                               const TimeFrequencyInput& in);
