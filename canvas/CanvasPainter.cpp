#include "CanvasPainter.h"

#include <cmath>
#include <cstdlib>

#include <wx/graphics.h>

int TruncToPixel(double value)
{
    constexpr double kLimit = 1 << 24;
    if (std::isnan(value))
        return -static_cast<int>(kLimit);
    if (value > kLimit)
        return static_cast<int>(kLimit);
    if (value < -kLimit)
        return -static_cast<int>(kLimit);
    return static_cast<int>(value);
}

void MakePixelExact(wxDC& dc)
{
    if (wxGraphicsContext* context = dc.GetGraphicsContext())
        context->SetAntialiasMode(wxANTIALIAS_NONE);
}

wxPen CanvasPen(const wxColour& colour, int width)
{
    wxPen pen(colour, width, wxPENSTYLE_SOLID);
    pen.SetCap(width == 1 ? wxCAP_BUTT : wxCAP_ROUND);
    return pen;
}

namespace
{

template <typename Line> void LayOutSegment(int x1, int y1, int x2, int y2, bool thin, Line&& line);

// A one-pixel line that is neither horizontal nor vertical. The rasteriser
// would keep whichever end lies lower and widen the steps of the stair, so
// the line is laid out here (Bresenham, one pixel per step along the longer
// axis, the end point left out) and drawn as horizontal or vertical runs,
// which the rasteriser covers exactly.
template <typename Line> void LayOutThinSlantedLine(int x1, int y1, int x2, int y2, Line&& line)
{
    const bool steep = std::abs(y2 - y1) > std::abs(x2 - x1);
    // Walk along the longer axis (a) and step on the shorter one (b).
    const int a1 = steep ? y1 : x1;
    const int b1 = steep ? x1 : y1;
    const int da = std::abs((steep ? y2 : x2) - a1);
    const int db = std::abs((steep ? x2 : y2) - b1);
    const int sa = (steep ? y2 : x2) > a1 ? 1 : -1;
    const int sb = (steep ? x2 : y2) > b1 ? 1 : -1;
    auto drawRun = [&](int b, int from, int to) { // a = from .. to - sa, at b
        if (steep)
            LayOutSegment(b, from, b, to, true, line);
        else
            LayOutSegment(from, b, to, b, true, line);
    };
    int b = b1;
    int runStart = a1;
    int error = 2 * db - da;
    for (int step = 0, a = a1; step < da; ++step, a += sa) {
        if (error > 0) { // pixel a ends the run at b; the next one starts at b + sb
            drawRun(b, runStart, a + sa);
            runStart = a + sa;
            b += sb;
            error -= 2 * da;
        }
        error += 2 * db;
    }
    drawRun(b, runStart, a1 + sa * da);
}

// Hands the lines the rasteriser is given for a segment to `line`.
template <typename Line> void LayOutSegment(int x1, int y1, int x2, int y2, bool thin, Line&& line)
{
    if (x1 == x2 && y1 == y2)
        return;
    // The rasteriser keeps the upper or left end of a one-pixel line. A line
    // drawn upward or leftward is therefore drawn the other way round, moved
    // by one pixel, which covers the same pixels with its start included.
    // Wide pens end round, so the direction does not matter for them.
    if (thin && x1 == x2 && y2 < y1) {
        line(x1, y2 + 1, x2, y1 + 1);
        return;
    }
    if (thin && y1 == y2 && x2 < x1) {
        line(x2 + 1, y1, x1 + 1, y2);
        return;
    }
    // Lines far longer than any window (from values way off the scale) are
    // left to the rasteriser, which clips them at no cost per pixel.
    constexpr int kLayOutLimit = 1 << 15;
    if (thin && x1 != x2 && y1 != y2 && std::abs(x2 - x1) < kLayOutLimit &&
        std::abs(y2 - y1) < kLayOutLimit) {
        LayOutThinSlantedLine(x1, y1, x2, y2, line);
        return;
    }
    line(x1, y1, x2, y2);
}

} // namespace

void DrawSegment(wxDC& dc, int x1, int y1, int x2, int y2)
{
    LayOutSegment(x1, y1, x2, y2, dc.GetPen().GetWidth() <= 1,
                  [&dc](int xa, int ya, int xb, int yb) { dc.DrawLine(xa, ya, xb, yb); });
}

SegmentBatch::SegmentBatch(wxDC& dc) : m_dc(dc), m_context(dc.GetGraphicsContext())
{
    if (m_context != nullptr)
        m_path = m_context->CreatePath();
}

SegmentBatch::~SegmentBatch()
{
    Stroke();
}

// Opaque one-colour strokes without anti-aliasing cover, together, exactly
// the pixels they cover one by one.
void SegmentBatch::Add(int x1, int y1, int x2, int y2)
{
    if (m_context == nullptr) {
        DrawSegment(m_dc, x1, y1, x2, y2);
        return;
    }
    LayOutSegment(x1, y1, x2, y2, m_dc.GetPen().GetWidth() <= 1,
                  [this](int xa, int ya, int xb, int yb) {
                      m_path.MoveToPoint(xa, ya);
                      m_path.AddLineToPoint(xb, yb);
                      m_empty = false;
                  });
}

void SegmentBatch::Stroke()
{
    if (m_context == nullptr || m_empty)
        return;
    m_context->StrokePath(m_path);
    m_path = m_context->CreatePath();
    m_empty = true;
}

wxFont CanvasFont()
{
    return wxFont(8, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                  wxEmptyString, wxFONTENCODING_DEFAULT);
}

void DrawLabel(wxDC& dc, const wxString& text, const wxColour& colour, int x, int y)
{
    dc.SetFont(CanvasFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(colour);
    dc.DrawText(text, x, y);
}
