/*
 * Draws one pitch contour over the time-frequency image on the pitch overlay's Hz scale. Each
 * frame maps to an image column and each pitch to a plot row. Voiced neighbours that pass
 * IsContinuousPitch are joined by a line, and a voiced frame with no such neighbour gets a dot. A
 * legend label is then written below the overlay's legend.
 */
#include "OwnContourRenderer.h"

#include <cmath>

#include "CanvasColours.h"
#include "PitchOverlayRenderer.h"

namespace
{

constexpr double kUnvoiced = 5.0;
constexpr int kPenWidth = 2;
// Under the overlay's last legend line ("- Power" at y0 + 65).
constexpr int kLegendRow = 80;
constexpr int kModelLegendRow = 95;

} // namespace

void RenderOwnContour(wxDC& dc, const CanvasGeometry& canvas, const ImageSpan& span,
                      const OwnContourInput& in)
{
    const int plotHeight = canvas.PlotHeight();
    // Hz per plot row. It is zero when top equals bottom and not finite when the plot has no rows;
    // both cases are rejected next.
    const double hzPerRow = (in.pitchTop - in.pitchBottom) / plotHeight;
    if (in.pitch == nullptr || in.count < 1 || span.width <= 0 || plotHeight <= 0 ||
        hzPerRow == 0.0 || !std::isfinite(hzPerRow))
        return;
    MakePixelExact(dc);
    const wxColour colour =
        CanvasColour(in.model ? CanvasColours::kCoral : CanvasColours::kMagenta);
    dc.SetPen(CanvasPen(colour, kPenWidth));
    // Frame i sits at column x0 + M + i / entriesPerColumn. For example, 400 frames on 200 columns
    // give 2 per column, so frame 10 lands 5 columns right of the image's left edge.
    const double entriesPerColumn = static_cast<double>(in.count) / span.width;
    auto column = [&](int i) {
        return TruncToPixel(i / entriesPerColumn + CanvasGeometry::x0) + span.margin;
    };
    auto row = [&](double hz) {
        return TruncToPixel(plotHeight - (hz - in.pitchBottom) / hzPerRow + CanvasGeometry::y0);
    };
    const double* pitch = in.pitch;
    for (int i = 0; i < in.count; ++i) {
        // Written as a negated comparison so that a NaN pitch is skipped too.
        if (!(pitch[i] >= kUnvoiced))
            continue;
        const bool joinsNext = i + 1 < in.count && IsContinuousPitch(pitch[i], pitch[i + 1]);
        const bool joinsPrevious = i > 0 && IsContinuousPitch(pitch[i - 1], pitch[i]);
        // A frame joined only to its previous neighbour is already covered by that neighbour's
        // line, so only a frame joined to neither side gets a dot.
        if (joinsNext)
            DrawSegment(dc, column(i), row(pitch[i]), column(i + 1), row(pitch[i + 1]));
        else if (!joinsPrevious)
            dc.DrawPoint(column(i), row(pitch[i]));
    }
    const int right = canvas.PlotWidth() - CanvasGeometry::x0;
    DrawLabel(dc, in.model ? "- Model pitch" : "- Own pitch", colour, right - 55,
              CanvasGeometry::y0 + (in.model ? kModelLegendRow : kLegendRow));
}
