/*
 * Keeps a band of pixel columns of a 3-byte RGB wxImage in a separate image while the band is
 * changed in place, and copies it back later. The darkening save keeps only each pixel's green
 * value, as grey, and caps the visible pixels at a ceiling; the painting save keeps full colour
 * and covers the band with one colour. The band sits at column x of the image and at column 0 of
 * the saved image, and every call clips to both sizes.
 */
#include "ColumnArchive.h"

#include <algorithm>

namespace
{

// Row-major, 3 bytes per pixel with no alpha; (x, y) must lie inside the image.
unsigned char* PixelAt(wxImage& image, int x, int y)
{
    return image.GetData() + (static_cast<std::size_t>(y) * image.GetWidth() + x) * 3;
}

const unsigned char* PixelAt(const wxImage& image, int x, int y)
{
    return image.GetData() + (static_cast<std::size_t>(y) * image.GetWidth() + x) * 3;
}

} // namespace

void SaveAndDarkenColumns(wxImage& image, int x, int n, int rows, wxImage& saved,
                          unsigned char ceiling)
{
    // The band is clipped to the rows asked for, the columns left right of x and the size of the
    // saved image, e.g. n = 10 at x = 95 of a 100-wide image covers 5 columns.
    const int height = std::min({rows, image.GetHeight(), saved.GetHeight()});
    const int width = std::min({n, image.GetWidth() - x, saved.GetWidth()});
    for (int row = 0; row < height; ++row) {
        unsigned char* source = PixelAt(image, x, row);
        unsigned char* store = PixelAt(saved, 0, row);
        for (int i = 0; i < width; ++i, source += 3, store += 3) {
            // Green is taken as the grey value: the saved copy gets it in all three channels, so
            // putting the band back gives grey pixels of that value.
            const unsigned char g = source[1];
            store[0] = store[1] = store[2] = g;
            // Pixels darker than the ceiling keep their grey value; brighter ones are lowered to
            // it.
            source[0] = source[1] = source[2] = std::min(g, ceiling);
        }
    }
}

void PutColumnsBack(wxImage& image, int x, const wxImage& saved)
{
    const int height = std::min(image.GetHeight(), saved.GetHeight());
    // When x lies at or past the image's right edge the width is zero or negative, and std::max
    // makes the copy empty.
    const int width = std::min(saved.GetWidth(), image.GetWidth() - x);
    for (int row = 0; row < height; ++row) {
        std::copy_n(PixelAt(saved, 0, row), static_cast<std::size_t>(std::max(width, 0)) * 3,
                    PixelAt(image, x, row));
    }
}

void SaveAndPaintColumns(wxImage& image, int x, int n, int rows, wxImage& saved,
                         const unsigned char (&rgb)[3])
{
    const int height = std::min({rows, image.GetHeight(), saved.GetHeight()});
    const int width = std::min({n, image.GetWidth() - x, saved.GetWidth()});
    for (int row = 0; row < height; ++row) {
        unsigned char* source = PixelAt(image, x, row);
        unsigned char* store = PixelAt(saved, 0, row);
        for (int i = 0; i < width; ++i, source += 3, store += 3) {
            // Saves the full colour before painting, so PutColumnsBack restores the pixel exactly.
            std::copy_n(source, 3, store);
            std::copy_n(rgb, 3, source);
        }
    }
}
