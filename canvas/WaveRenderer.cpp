/*
 * Draws the waveform and spectrum plots. RenderWave clears the picture and frames the plot. It
 * then draws the samples as a polyline through every sample when there are fewer than four per
 * column, or as one vertical min-max stroke per group of samples. WaveRows maps each sample value
 * to a row. RenderSpectrum paints the plot black and draws the bins from lowBin up to highBin as a
 * polyline. Each returns false when its data is missing (RenderWave also when the plot has no
 * width) and true otherwise, even when it draws no curve.
 */
#include "WaveRenderer.h"

#include <algorithm>
#include <cmath>

#include "CanvasColours.h"

namespace
{

// Maps a sample value to its bitmap row.
class WaveRows
{
public:
    WaveRows(const WaveInput& wave, int plotHeight)
        : m_plotHeight(plotHeight), m_bottom(wave.bottom),
          m_valuesPerRow((wave.top - wave.bottom) / plotHeight)
    {
    }

    int operator()(double value) const
    {
        // A recording whose largest and smallest samples are equal (silence)
        // has no vertical scale; it is drawn as a flat line in the middle.
        if (m_valuesPerRow == 0.0 || !std::isfinite(m_valuesPerRow))
            return CanvasGeometry::y0 + m_plotHeight / 2;
        // For example, bottom -1 and top 1 on 200 rows give 0.01 per row, so the value 0 lands on
        // 200 - 0 - 100 = row y0 + 100.
        return TruncToPixel(m_plotHeight - value / m_valuesPerRow + m_bottom / m_valuesPerRow +
                            CanvasGeometry::y0);
    }

private:
    int m_plotHeight;
    double m_bottom;
    double m_valuesPerRow;
};

void DrawPolyline(wxDC& dc, const WaveInput& wave, double samplesPerColumn, const WaveRows& row)
{
    const double x0 = CanvasGeometry::x0;
    SegmentBatch segments(dc);
    for (int i = 0; i + 1 < wave.count; ++i) {
        // Sample i sits at column x0 + i / samplesPerColumn. Unlike the time-frequency image,
        // there is no margin here.
        segments.Add(TruncToPixel(i / samplesPerColumn + x0), row(wave.samples[i]),
                     TruncToPixel((i + 1) / samplesPerColumn + x0), row(wave.samples[i + 1]));
    }
}

void DrawMinMaxStrokes(wxDC& dc, const WaveInput& wave, double samplesPerColumn, int groupSize,
                       const WaveRows& row)
{
    const double* s = wave.samples;
    double smallest = s[0];
    double largest = s[0];
    SegmentBatch segments(dc);
    for (int i = 1; i + 1 < wave.count; ++i) {
        if (i % groupSize != 0) {
            smallest = std::min(smallest, s[i]);
            largest = std::max(largest, s[i]);
            continue;
        }
        // The stroke goes at the group's centre. For example, with groupSize 10, i = 20 closes
        // samples 10..19 and draws them at sample 15's column.
        const int x = TruncToPixel((i - groupSize / 2) / samplesPerColumn + CanvasGeometry::x0);
        const int ya = row(smallest);
        const int yb = row(largest);
        // A flat group has equal rows and is drawn as a single pixel.
        if (ya == yb)
            dc.DrawPoint(x, ya);
        else
            segments.Add(x, ya, x, yb);
        smallest = largest = s[i];
    }
}

} // namespace

bool RenderWave(wxDC& dc, const CanvasGeometry& canvas, const WaveInput& wave)
{
    const int plotWidth = canvas.PlotWidth();
    const int plotHeight = canvas.PlotHeight();
    MakePixelExact(dc);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(CanvasPen(*wxBLACK, 1));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(CanvasGeometry::x0, CanvasGeometry::y0, plotWidth, plotHeight);
    if (wave.samples == nullptr || wave.count <= 0 || plotWidth <= 0)
        return false;
    // A plot without rows still counts as drawn, even though nothing is plotted.
    if (plotHeight <= 0)
        return true;

    const double samplesPerColumn = static_cast<double>(wave.count) / plotWidth;
    // Whole samples per column. For example, 4000 samples on 1000 columns give 4 and switch to
    // strokes.
    const int groupSize = wave.count / plotWidth;
    const WaveRows row(wave, plotHeight);
    if (groupSize < 4)
        DrawPolyline(dc, wave, samplesPerColumn, row);
    else
        DrawMinMaxStrokes(dc, wave, samplesPerColumn, groupSize, row);
    return true;
}

bool RenderSpectrum(wxDC& dc, const CanvasGeometry& canvas, const SpectrumInput& in)
{
    const int plotWidth = canvas.PlotWidth();
    const int plotHeight = canvas.PlotHeight();
    MakePixelExact(dc);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(CanvasPen(CanvasColour(CanvasColours::kMidnightBlue), 1));
    dc.DrawRectangle(CanvasGeometry::x0, CanvasGeometry::y0, plotWidth, plotHeight);
    if (in.spectrum == nullptr || in.count <= 0)
        return false;

    const int lo = in.lowBin;
    const int hi = in.highBin;
    // An empty bin range, plot or level range has no scale to draw on.
    if (hi <= lo || plotWidth <= 0 || plotHeight <= 0 || in.topLevel == in.bottomLevel)
        return true;
    const double binsPerColumn = static_cast<double>(hi - lo) / plotWidth;
    const double dbPerRow = (in.topLevel - in.bottomLevel) / plotHeight;
    const double x0 = CanvasGeometry::x0;
    const double y0 = CanvasGeometry::y0;
    auto column = [&](int bin) {
        // Bin lo lands on column x0. For example, bins 0..512 on 256 columns give 2 bins per
        // column, which puts bin 100 at x0 + 50.
        return TruncToPixel(bin / binsPerColumn + x0 - lo / binsPerColumn);
    };
    // The curve sits two rows below the frame's scale: topLevel on row 4.
    auto row = [&](double db) {
        return TruncToPixel(plotHeight - db / dbPerRow + in.bottomLevel / dbPerRow + y0 + 2);
    };

    dc.SetPen(CanvasPen(CanvasColour(kSpectrumCurveColour), 1));
    const int first = std::max(lo, 0);
    // highBin is exclusive, and each step joins bin i to bin i + 1. The last point drawn is
    // therefore bin hi - 1 or the data's last bin, whichever comes first, and bins below 0 are
    // skipped.
    const int last = std::min(hi - 2, in.count - 2);
    SegmentBatch segments(dc);
    for (int i = first; i <= last; ++i)
        segments.Add(column(i), row(in.spectrum[i]), column(i + 1), row(in.spectrum[i + 1]));
    return true;
}
