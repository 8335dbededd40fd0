/*
 * Turns a frame-major dB map into a grey-level image inside the plot and draws the frequency scale
 * beside it. TimeFrequencyImageSpan and TimeFrequencyImageArea fix where the image lies.
 * RenderTimeFrequencyPixels then builds the frame taps per column and the bin taps per row once,
 * and blends four neighbouring map entries for each pixel. CanRenderTimeFrequency gates both the
 * image and its labels. ClampFrequencyRange cuts every displayed range to half the sampling rate,
 * which keeps the bin taps inside the map. RenderFrequencyTicks clears the whole picture, so
 * anything drawn before it is lost.
 */
#include "TimeFrequencyRenderer.h"

#include <algorithm>
#include <vector>

#include "CanvasColours.h"

namespace
{

// Interpolation position along one axis: entries `index` and `next`, weight
// `fraction` of `next`.
struct Tap {
    int index;
    int next;
    double fraction;
    double rest; // 1 - fraction
};

// Column i stands for frame position i * frames / columns. For example, 100 frames on 40 columns
// put column 3 at 7.5, which blends frames 7 and 8 half and half. The last frame is its own next,
// so no column reads past the map.
std::vector<Tap> FrameTaps(int columns, int frames)
{
    std::vector<Tap> taps(columns);
    const double framesPerColumn = static_cast<double>(frames) / columns;
    for (int i = 0; i < columns; ++i) {
        const double t = i * framesPerColumn;
        const int m = std::min(static_cast<int>(t), frames - 1);
        const double ft = t - m;
        taps[i] = {m, std::min(m + 1, frames - 1), ft, 1 - ft};
    }
    return taps;
}

std::vector<Tap> BinTaps(int rows, int bins, double binsPerRow, double firstBin)
{
    std::vector<Tap> taps(rows);
    for (int j = 0; j < rows; ++j) {
        const double q = j * binsPerRow + firstBin;
        // q stays below `bins` for any range cut to half the sampling rate;
        // the bound guards against rounding at the very top.
        const int k = std::min(static_cast<int>(q), bins - 1);
        const double fk = q - k;
        taps[j] = {k, std::min(k + 1, bins - 1), fk, 1 - fk};
    }
    return taps;
}

// Grey value of a level: bottom black, top white, clipped. Equal levels make
// everything above them white and the rest (NaN included) black.
inline unsigned char Grey(double v, double bottom, double top)
{
    // For example, with bottom -80 and top 0 dB, a level of -40 gives 127.5, which becomes 127.
    double g = (v - bottom) * 255 / (top - bottom);
    if (g > 255)
        g = 255;
    else if (g < 0)
        g = 0;
    // NaN fails both comparisons above and reaches this line unclipped, so this test sends it to
    // black.
    return g >= 0 ? static_cast<unsigned char>(g) : 0;
}

} // namespace

ImageSpan TimeFrequencyImageSpan(int frames, int hop, int bins, int plotWidth)
{
    // Kept in 64 bits because frames * hop can outgrow an int.
    const long long samples = static_cast<long long>(frames) * hop;
    const long long total = samples + 2LL * bins;
    if (frames <= 0 || hop <= 0 || bins <= 0 || plotWidth <= 0 || total <= 0)
        return {};
    // For example, 100 frames of hop 160 with 512 bins cover 16000 of 17024 samples. On a
    // 1000-column plot the image is then 939 columns wide, with a margin of 30.
    const int width = static_cast<int>(samples * plotWidth / total);
    return {width, (plotWidth - width) / 2};
}

FrequencyRange ClampFrequencyRange(int low, int high, int sampleRate)
{
    // The result can still be empty or inverted; every caller here tests for that before using it.
    return {std::max(low, 0), std::min(high, sampleRate / 2)};
}

int ScaleRow(long long v, long long lo, long long hi, int canvasHeight)
{
    // For example, with lo 0, hi 8000 and 404 rows, the value 4000 gives 404 - 4000 * 400 / 8000 -
    // 2 = row 202.
    return static_cast<int>(canvasHeight - ((v - lo) * (canvasHeight - 4)) / (hi - lo) - 2);
}

void DrawScaleTicks(wxDC& dc, int canvasHeight, int lo, int hi, int xStart, int shortEnd,
                    int longEnd)
{
    // Ticks go on multiples of step counted from 0 that fall inside [lo, hi]. hi itself gets no
    // tick, because the loop stops below it.
    const int step = hi - lo >= 1000 ? 1000 : 100;
    for (long long v = 0; v < hi; v += step) {
        if (lo <= v && v <= hi) {
            const int y = ScaleRow(v, lo, hi, canvasHeight);
            DrawSegment(dc, xStart, y, shortEnd, y);
        }
    }
    // Multiples of 5000 are also multiples of the short step, so the long tick is drawn over the
    // short one there.
    for (long long v = 0; v < hi; v += 5000) {
        if (lo <= v && v <= hi) {
            const int y = ScaleRow(v, lo, hi, canvasHeight);
            DrawSegment(dc, xStart, y, longEnd, y);
        }
    }
}

void RenderFrequencyTicks(wxDC& dc, const CanvasGeometry& canvas, int sampleRate, int low, int high)
{
    const int w = canvas.width;
    const int h = canvas.height;
    MakePixelExact(dc);
    // Clears the whole picture to white, fills the plot black, and then switches to a white pen
    // for the axes.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.SetPen(CanvasPen(*wxBLACK, 1));
    dc.DrawRectangle(CanvasGeometry::x0, CanvasGeometry::y0, canvas.PlotWidth(),
                     canvas.PlotHeight());
    dc.SetPen(CanvasPen(CanvasColour("white"), 1));
    // An empty range still gets the black plot but no axes.
    if (low >= high)
        return;
    const FrequencyRange range = ClampFrequencyRange(low, high, sampleRate);
    // Left axis at column 2 from bottom to top, then the bottom axis along row h - 2.
    DrawSegment(dc, 2, h - 2, 2, 2);
    DrawSegment(dc, w - 2, h - 2, 2, h - 2);
    if (sampleRate <= 0 || range.high <= range.low)
        return;
    DrawScaleTicks(dc, h, range.low, range.high, 2, 6, 8);
}

bool CanRenderTimeFrequency(const TimeFrequencyInput& in)
{
    if (in.data == nullptr || in.frames <= 0 || in.bins <= 0 || in.low >= in.high ||
        in.sampleRate <= 0)
        return false;
    // A range beyond half the sampling rate has nothing to show and would
    // read bins the map does not have.
    const FrequencyRange range = ClampFrequencyRange(in.low, in.high, in.sampleRate);
    return range.low < range.high;
}

wxRect TimeFrequencyImageArea(const CanvasGeometry& canvas, const TimeFrequencyInput& in)
{
    const int plotHeight = canvas.PlotHeight();
    if (!CanRenderTimeFrequency(in) || plotHeight <= 0)
        return {};
    const ImageSpan span = TimeFrequencyImageSpan(in.frames, in.hop, in.bins, canvas.PlotWidth());
    if (span.width <= 0)
        return {};
    // Rows start one below y0, inside the plot's frame.
    return {CanvasGeometry::x0 + span.margin, CanvasGeometry::y0 + 1, span.width, plotHeight};
}

void RenderTimeFrequencyPixels(const PixelBlock& block, const CanvasGeometry& canvas,
                               const TimeFrequencyInput& in)
{
    const wxRect area = TimeFrequencyImageArea(canvas, in);
    if (area.IsEmpty())
        return;
    const FrequencyRange range = ClampFrequencyRange(in.low, in.high, in.sampleRate);
    // For example, 512 bins at 16 kHz give 15.625 Hz per bin. A range of 1000..3000 Hz on 200 rows
    // then starts row 0 at bin 64 and steps 0.64 bins per row.
    const double hzPerBin = 0.5 * in.sampleRate / in.bins;
    const double binsPerRow =
        (static_cast<double>(range.high - range.low) / area.height) / hzPerBin;
    const double firstBin = range.low / hzPerBin;
    const std::vector<Tap> frameTaps = FrameTaps(area.width, in.frames);
    const std::vector<Tap> binTaps = BinTaps(area.height, in.bins, binsPerRow, firstBin);

    // Image row j (frequency rising with j) is bitmap row y0 + Hp - j.
    const std::size_t rowStride = static_cast<std::size_t>(block.width) * 3;
    const int bottomRow = CanvasGeometry::y0 + area.height;
    unsigned char* const bottomLeft =
        block.rgb + static_cast<std::size_t>(bottomRow - block.origin.y) * rowStride +
        static_cast<std::size_t>(area.x - block.origin.x) * 3;
    const double bottom = in.bottomLevel;
    const double top = in.topLevel;
    for (int i = 0; i < area.width; ++i) {
        const Tap& ft = frameTaps[i];
        // Each column fixes its two frames once; the inner loop then walks up the column one
        // bitmap row at a time.
        const double* d0 = in.data + static_cast<std::size_t>(ft.index) * in.bins;
        const double* d1 = in.data + static_cast<std::size_t>(ft.next) * in.bins;
        unsigned char* pixel = bottomLeft + static_cast<std::size_t>(i) * 3;
        for (int j = 0; j < area.height; ++j, pixel -= rowStride) {
            const Tap& fk = binTaps[j];
            // Neighbouring bins are blended within each frame first, and then the two frames are
            // blended in time.
            const double a0 = d0[fk.index] * fk.rest + d0[fk.next] * fk.fraction;
            const double a1 = d1[fk.index] * fk.rest + d1[fk.next] * fk.fraction;
            const unsigned char g = Grey(ft.rest * a0 + ft.fraction * a1, bottom, top);
            pixel[0] = pixel[1] = pixel[2] = g;
        }
    }
}

void RenderTimeFrequencyLabels(wxDC& dc, const CanvasGeometry& canvas, const TimeFrequencyInput& in)
{
    if (!CanRenderTimeFrequency(in))
        return;
    const FrequencyRange range = ClampFrequencyRange(in.low, in.high, in.sampleRate);
    const wxColour white = CanvasColour("white");
    const int x = CanvasGeometry::x0 + 5;
    DrawLabel(dc, wxString::Format("%ld", static_cast<long>(range.high)) + "Hz", white, x,
              CanvasGeometry::y0);
    DrawLabel(dc, wxString::Format("%ld", static_cast<long>(range.low)) + "Hz", white, x,
              canvas.PlotHeight() - CanvasGeometry::y0 - 10);
}
