#include "CanvasPainter.h"

#include <cmath>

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

void DrawSegment(wxDC& dc, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 && y1 == y2)
        return;
    // The rasteriser keeps the upper or left end of a one-pixel line. A line
    // drawn upward or leftward is therefore drawn the other way round, moved
    // by one pixel, which covers the same pixels with its start included.
    // Wide pens end round, so the direction does not matter for them.
    const bool thin = dc.GetPen().GetWidth() <= 1;
    if (thin && x1 == x2 && y2 < y1) {
        dc.DrawLine(x1, y2 + 1, x2, y1 + 1);
        return;
    }
    if (thin && y1 == y2 && x2 < x1) {
        dc.DrawLine(x2 + 1, y1, x1 + 1, y2);
        return;
    }
    dc.DrawLine(x1, y1, x2, y2);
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
