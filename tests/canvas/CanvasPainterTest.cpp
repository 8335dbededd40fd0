/*
 * Checks DrawSegment with a one-pixel white pen on a black 30 x 30 bitmap across fifteen segments:
 * axis-aligned, steep, shallow and diagonal, most of them in both directions.
 */
#include <algorithm>
#include <cstdlib>

#include <wx/dcmemory.h>

#include "CanvasFixture.h"
#include "CanvasPainter.h"

namespace
{

// Reads one pixel as an Rgb triple, so it can be compared with kWhite and kBlack.
Rgb Pixel(const wxImage& image, int x, int y)
{
    return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// A one-pixel line covers its start point, not its end point, and one pixel
// per step along its longer axis, whatever its slope and direction.
TEST(DrawSegmentTest, OnePixelLinesKeepTheStartAndDropTheEnd)
{
    struct Case {
        int x1, y1, x2, y2;
    };
    const Case cases[] = {
        {10, 10, 18, 10}, {18, 10, 10, 10}, {10, 10, 10, 18}, {10, 18, 10, 10}, // axis-aligned
        {10, 12, 14, 20}, {14, 20, 10, 12}, {10, 20, 14, 12}, {14, 12, 10, 20}, // steep
        {10, 12, 18, 14}, {18, 14, 10, 12}, {10, 14, 18, 12}, {18, 12, 10, 14}, // shallow
        {10, 10, 16, 16}, {16, 10, 10, 16}, {11, 10, 10, 11},                   // diagonal
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "(" << c.x1 << ", " << c.y1 << ") -> (" << c.x2 << ", " << c.y2 << ")");
        wxBitmap bitmap(30, 30);
        {
            // The memory DC lives in its own block so it is destroyed, releasing the bitmap,
            // before ConvertToImage reads its pixels.
            wxMemoryDC dc(bitmap);
            MakePixelExact(dc);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetPen(CanvasPen(*wxWHITE, 1));
            DrawSegment(dc, c.x1, c.y1, c.x2, c.y2);
        }
        const wxImage image = bitmap.ConvertToImage();
        EXPECT_EQ(Pixel(image, c.x1, c.y1), kWhite) << "start";
        EXPECT_EQ(Pixel(image, c.x2, c.y2), kBlack) << "end";
        int lit = 0;
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 30; ++x)
                lit += Pixel(image, x, y) == kWhite;
        }
        // The count runs over the whole bitmap, so a stray pixel anywhere fails the check.
        // Example: (10, 12) -> (14, 20) has dx 4 and dy 8, so exactly 8 pixels must be white.
        EXPECT_EQ(lit, std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1)));
    }
}

} // namespace
