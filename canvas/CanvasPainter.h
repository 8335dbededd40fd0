#pragma once

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/pen.h>

// Size of a canvas picture (W x H) and its plot rectangle, which leaves a
// 2-pixel margin on every side.
struct CanvasGeometry {
    int width = 0;  // W
    int height = 0; // H

    static constexpr int x0 = 2;
    static constexpr int y0 = 2;
    int PlotWidth() const { return width - 4; }   // Wp
    int PlotHeight() const { return height - 4; } // Hp
};

// Turns a position computed in floating point into a pixel coordinate by
// truncation toward zero. Values far outside any window (and NaN) are pinned
// well off the canvas instead of overflowing an int.
int TruncToPixel(double value);

// Makes the device context draw without anti-aliasing, so that lines and
// points land on whole pixels.
void MakePixelExact(wxDC& dc);

// A solid pen. One-pixel pens end flat, so that a line covers its start
// point and stops before its end point; wider pens end round.
wxPen CanvasPen(const wxColour& colour, int width);

// Draws a line from (x1, y1) to (x2, y2) with the current pen: the start
// point is drawn, the end point is not, in either direction. A line of
// length zero draws nothing.
void DrawSegment(wxDC& dc, int x1, int y1, int x2, int y2);

// Segments drawn as DrawSegment draws them, with the pen current when they
// are stroked, but stroked together: the same pixels for a fraction of the
// cost of a stroke per segment. The pen must not change until Stroke(),
// which the destructor also does.
class SegmentBatch
{
public:
    explicit SegmentBatch(wxDC& dc);
    ~SegmentBatch();
    SegmentBatch(const SegmentBatch&) = delete;
    SegmentBatch& operator=(const SegmentBatch&) = delete;

    void Add(int x1, int y1, int x2, int y2);
    void Stroke();

private:
    wxDC& m_dc;
    wxGraphicsContext* m_context;
    wxGraphicsPath m_path;
    bool m_empty = true;
};

// The 8-point default font of every canvas label.
wxFont CanvasFont();

// Draws `text` with its top-left corner at (x, y) on a transparent
// background in `colour`.
void DrawLabel(wxDC& dc, const wxString& text, const wxColour& colour, int x, int y);
