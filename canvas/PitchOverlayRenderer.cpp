/*
 * Draws the pitch track and up to three power tracks over the time-frequency image, then their
 * legend and the right-hand pitch scale. RenderPitchOverlay runs DrawTracks, DrawLegend and
 * RenderPitchTicks in that order. DrawTracks joins each pair of neighbouring entries when there
 * are fewer than four entries per column; otherwise it draws one vertical min-max bar per group of
 * entries. OverlayPainter holds the row mapping and the pens, and it keeps the coral pitch pen
 * current between primitives. The plain power track is drawn everywhere, while pitch and the power
 * on pitch or harmonics are drawn only where IsContinuousPitch passes.
 */
#include "PitchOverlayRenderer.h"

#include <algorithm>
#include <cmath>

#include "CanvasColours.h"

namespace
{

constexpr double kUnvoiced = 5.0;
// Two pitches whose ratio reaches this factor count as a jump and are not joined. For example, 100
// and 170 Hz give exactly 1.7 and are not joined.
constexpr double kJumpRatio = 1.7;

// Smallest and largest value of a track over one group of entries.
struct Extent {
    double smallest = 0.0;
    double largest = 0.0;

    // Resets the extent to a single value, so a group has to be started before Add is used on it.
    void Start(double v) { smallest = largest = v; }
    void Add(double v)
    {
        smallest = std::min(smallest, v);
        largest = std::max(largest, v);
    }
};

// The pens of the tracks, made once per overlay.
struct TrackPens {
    wxPen pitch = CanvasPen(CanvasColour(CanvasColours::kCoral), 3);
    wxPen power = CanvasPen(CanvasColour(CanvasColours::kMidnightBlue), 1);
    wxPen powerOnPitch = CanvasPen(CanvasColour(CanvasColours::kSpringGreen), 3);
    wxPen powerOnHarmonics = CanvasPen(CanvasColour(CanvasColours::kDarkGreen), 3);
};

// Pixel mapping of the tracks, and drawing with a track's pen; the coral
// pitch pen is the current pen between two primitives.
class OverlayPainter
{
public:
    OverlayPainter(wxDC& dc, const CanvasGeometry& canvas, const PitchOverlayInput& in)
        : m_dc(dc), m_plotHeight(canvas.PlotHeight()), m_in(in),
          m_hzPerRow((in.pitchTop - in.pitchBottom) / canvas.PlotHeight())
    {
        // The pens member is declared before m_dc and is therefore already built when this body
        // runs.
        m_dc.SetPen(pens.pitch);
    }

    // pitchBottom lands on row y0 + plotHeight and pitchTop on row y0. For example, 50..450 Hz
    // over 200 rows is 2 Hz per row, so 250 Hz gives 200 - 125 + 25 = row y0 + 100.
    int PitchRow(double hz) const
    {
        return TruncToPixel(m_plotHeight - hz / m_hzPerRow + m_in.pitchBottom / m_hzPerRow +
                            CanvasGeometry::y0);
    }
    // Power 0 lands on the bottom row and 1 on the top row. For example, 0.25 on 200 rows gives
    // row y0 + 150.
    int PowerRow(double w) const
    {
        return TruncToPixel(m_plotHeight - w * m_plotHeight + CanvasGeometry::y0);
    }

    // Draws a line with `pen`, then returns to the pitch pen.
    void Line(const wxPen& pen, int x1, int y1, int x2, int y2)
    {
        m_dc.SetPen(pen);
        DrawSegment(m_dc, x1, y1, x2, y2);
        m_dc.SetPen(pens.pitch);
    }
    // A group's vertical bar, or a single pixel when it is a dot.
    void Bar(const wxPen& pen, int x, bool dot, int y1, int y2)
    {
        m_dc.SetPen(pen);
        if (dot)
            m_dc.DrawPoint(x, y1);
        else
            DrawSegment(m_dc, x, y1, x, y2);
        m_dc.SetPen(pens.pitch);
    }

    // Public so that the drawing functions can pass a track's pen to Line and Bar.
    const TrackPens pens;

private:
    wxDC& m_dc;
    int m_plotHeight;
    // Held by reference, so the painter is only used while the input it was built from is alive;
    // only pitchBottom is read from it.
    const PitchOverlayInput& m_in;
    double m_hzPerRow;
};

void DrawEntryByEntry(OverlayPainter& painter, const PitchOverlayInput& in, double entriesPerColumn,
                      int margin)
{
    const double x0 = CanvasGeometry::x0;
    const double* pitch = in.pitch;
    // The loop stops one short of count because each step joins entry i to entry i + 1.
    for (int i = 0; i + 1 < in.count; ++i) {
        const int xa = TruncToPixel(i / entriesPerColumn + x0) + margin;
        const int xb = TruncToPixel((i + 1) / entriesPerColumn + x0) + margin;
        // The plain power track is drawn for every pair, voiced or not. The tracks below are drawn
        // only for pairs that pass the pitch test.
        if (in.power != nullptr) {
            painter.Line(painter.pens.power, xa, painter.PowerRow(in.power[i]), xb,
                         painter.PowerRow(in.power[i + 1]));
        }
        if (!IsContinuousPitch(pitch[i], pitch[i + 1]))
            continue;
        if (in.powerOnHarmonics != nullptr) {
            painter.Line(painter.pens.powerOnHarmonics, xa,
                         painter.PowerRow(in.powerOnHarmonics[i]), xb,
                         painter.PowerRow(in.powerOnHarmonics[i + 1]));
        }
        if (in.powerOnPitch != nullptr) {
            painter.Line(painter.pens.powerOnPitch, xa, painter.PowerRow(in.powerOnPitch[i]), xb,
                         painter.PowerRow(in.powerOnPitch[i + 1]));
        }
        // Pitch is drawn last, so it lies on top of the power lines.
        painter.Line(painter.pens.pitch, xa, painter.PitchRow(pitch[i]), xb,
                     painter.PitchRow(pitch[i + 1]));
    }
}

// Running extents of every present track over the current group.
struct GroupExtents {
    Extent pitch, power, powerOnPitch, powerOnHarmonics;

    void Start(const PitchOverlayInput& in, int i)
    {
        pitch.Start(in.pitch[i]);
        if (in.power != nullptr)
            power.Start(in.power[i]);
        if (in.powerOnPitch != nullptr)
            powerOnPitch.Start(in.powerOnPitch[i]);
        if (in.powerOnHarmonics != nullptr)
            powerOnHarmonics.Start(in.powerOnHarmonics[i]);
    }
    void Add(const PitchOverlayInput& in, int i)
    {
        pitch.Add(in.pitch[i]);
        if (in.power != nullptr)
            power.Add(in.power[i]);
        if (in.powerOnPitch != nullptr)
            powerOnPitch.Add(in.powerOnPitch[i]);
        if (in.powerOnHarmonics != nullptr)
            powerOnHarmonics.Add(in.powerOnHarmonics[i]);
    }
};

// Draws one group as vertical bars at column x. The group counts as a dot when its smallest and
// largest pitch fall on the same row. The power bars reuse that choice, so a power bar then shows
// a single pixel at its smallest value.
void DrawGroup(OverlayPainter& painter, const PitchOverlayInput& in, const GroupExtents& g, int x)
{
    const int ya = painter.PitchRow(g.pitch.smallest);
    const int yb = painter.PitchRow(g.pitch.largest);
    const bool dot = ya == yb;
    auto bar = [&](const wxPen& pen, const Extent& e) {
        painter.Bar(pen, x, dot, painter.PowerRow(e.smallest), painter.PowerRow(e.largest));
    };
    if (in.power != nullptr)
        bar(painter.pens.power, g.power);
    // A group passes only when its extremes pass. That means every entry in it is voiced and the
    // spread stays under the ratio.
    if (!IsContinuousPitch(g.pitch.smallest, g.pitch.largest))
        return;
    if (in.powerOnHarmonics != nullptr)
        bar(painter.pens.powerOnHarmonics, g.powerOnHarmonics);
    if (in.powerOnPitch != nullptr)
        bar(painter.pens.powerOnPitch, g.powerOnPitch);
    painter.Bar(painter.pens.pitch, x, dot, ya, yb);
}

void DrawGrouped(OverlayPainter& painter, const PitchOverlayInput& in, double entriesPerColumn,
                 int groupSize, int margin)
{
    GroupExtents group;
    group.Start(in, 0);
    // Entry 0 starts the first group, and each multiple of groupSize closes the current group and
    // starts the next with its own entry. For example, with groupSize 8, i = 16 closes entries
    // 8..15 and draws their bar at entry 12's column.
    for (int i = 1; i + 1 < in.count; ++i) {
        if (i % groupSize != 0) {
            group.Add(in, i);
            continue;
        }
        const int x =
            TruncToPixel((i - groupSize / 2) / entriesPerColumn + CanvasGeometry::x0) + margin;
        DrawGroup(painter, in, group, x);
        group.Start(in, i);
    }
}

void DrawTracks(wxDC& dc, const CanvasGeometry& canvas, const ImageSpan& span,
                const PitchOverlayInput& in)
{
    OverlayPainter painter(dc, canvas, in);
    // Without image columns, plot rows or a pitch scale there is nowhere to
    // put the tracks.
    const double hzPerRow = (in.pitchTop - in.pitchBottom) / canvas.PlotHeight();
    if (in.count < 2 || span.width <= 0 || canvas.PlotHeight() <= 0 || hzPerRow == 0.0 ||
        !std::isfinite(hzPerRow))
        return;
    const double entriesPerColumn = static_cast<double>(in.count) / span.width;
    // Whole entries per column. For example, 4000 entries on 1000 columns give 4 and switch to
    // bars, while 3999 give 3 and stay entry by entry.
    const int groupSize = in.count / span.width;
    if (groupSize < 4)
        DrawEntryByEntry(painter, in, entriesPerColumn, span.margin);
    else
        DrawGrouped(painter, in, entriesPerColumn, groupSize, span.margin);
}

wxString HzLabel(double hz)
{
    // A width-3 whole number followed by the unit, so 80 becomes " 80Hz".
    return wxString::Format("%3.0lf", hz) + "Hz";
}

void DrawLegend(wxDC& dc, const CanvasGeometry& canvas, const PitchOverlayInput& in)
{
    const int y0 = CanvasGeometry::y0;
    const int right = canvas.PlotWidth() - CanvasGeometry::x0;
    const wxColour coral = CanvasColour(CanvasColours::kCoral);
    DrawLabel(dc, HzLabel(in.pitchTop), coral, right - 30, y0);
    // Legend rows step down by 10 from y0 + 15. Each power label keeps its row whether or not the
    // tracks listed above it are present.
    DrawLabel(dc, "- Pitch", coral, right - 35, y0 + 15);
    DrawLabel(dc, HzLabel(in.pitchBottom), coral, right - 30, canvas.PlotHeight() - y0 - 10);
    if (in.powerOnPitch != nullptr) {
        const wxColour colour = CanvasColour(CanvasColours::kSpringGreen);
        DrawLabel(dc, "- Power", colour, right - 35, y0 + 25);
        DrawLabel(dc, " on Pitch", colour, right - 40, y0 + 35);
    }
    if (in.powerOnHarmonics != nullptr) {
        const wxColour colour = CanvasColour(CanvasColours::kDarkGreen);
        DrawLabel(dc, "- Power", colour, right - 35, y0 + 45);
        DrawLabel(dc, " on Harmonics", colour, right - 65, y0 + 55);
    }
    if (in.power != nullptr)
        DrawLabel(dc, "- Power", CanvasColour(CanvasColours::kMidnightBlue), right - 35, y0 + 65);
}

// Pitch scale ends as whole Hz, kept inside the int range.
int WholeHz(double hz)
{
    // NaN would make the cast to int undefined, so it maps to 0. The clamp keeps every other value
    // inside the int range.
    if (std::isnan(hz))
        return 0;
    return static_cast<int>(std::clamp(hz, -2.0e9, 2.0e9));
}

} // namespace

bool IsContinuousPitch(double a, double b)
{
    // Negated so that NaN counts as unvoiced.
    if (!(a >= kUnvoiced && b >= kUnvoiced))
        return false;
    const double s = std::min(a, b);
    // Dividing by the smaller pitch keeps both ratios at 1 or above. For example, 200 and 330 Hz
    // give 1.65 and pass, while 200 and 340 Hz give 1.7 and fail.
    return a / s < kJumpRatio && b / s < kJumpRatio;
}

void RenderPitchOverlay(wxDC& dc, const CanvasGeometry& canvas, const ImageSpan& span,
                        const PitchOverlayInput& in)
{
    if (in.pitch == nullptr)
        return;
    MakePixelExact(dc);
    DrawTracks(dc, canvas, span, in);
    DrawLegend(dc, canvas, in);
    RenderPitchTicks(dc, canvas, in.pitchTop, in.pitchBottom, in.sampleRate);
}

void RenderPitchTicks(wxDC& dc, const CanvasGeometry& canvas, double pitchTop, double pitchBottom,
                      int sampleRate)
{
    MakePixelExact(dc);
    dc.SetPen(CanvasPen(CanvasColour(CanvasColours::kCoral), 1));
    int lo = WholeHz(pitchBottom);
    int hi = WholeHz(pitchTop);
    // Tested before clipping, so an inverted or empty scale draws no ticks at all.
    if (lo >= hi)
        return;
    // The scale stops at half the sampling rate; for example, 22050 Hz sampling caps hi at 11025.
    hi = std::min(hi, sampleRate / 2);
    lo = std::max(lo, 0);
    if (sampleRate <= 0 || hi <= lo)
        return;
    const int w = canvas.width;
    // Ticks start at column w - 2 and point left into the plot, ending at w - 6 (short) or w - 8
    // (long).
    DrawScaleTicks(dc, canvas.height, lo, hi, w - 2, w - 6, w - 8);
}
