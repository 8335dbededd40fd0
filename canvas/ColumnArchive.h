#pragma once

#include <wx/image.h>

// Pixel work behind the range shading and the play cursor: a band of bitmap
// columns is saved as grey (each pixel's green component in all three
// channels) and darkened; putting the saved band back undoes it.

// Saves columns x .. x + n - 1 of the first `rows` rows of `image` into
// `saved` (n x rows) and sets each of their pixels to grey min(green,
// ceiling): 192 greys out white, 0 paints black.
void SaveAndDarkenColumns(wxImage& image, int x, int n, int rows, wxImage& saved,
                          unsigned char ceiling);

// Writes the saved band back at column x. Rows and columns that are not in
// both images are left alone.
void PutColumnsBack(wxImage& image, int x, const wxImage& saved);

// Saves columns x .. x + n - 1 of the first `rows` rows of `image` into
// `saved` exactly (all three channels) and paints them in `rgb`: a cursor
// that shows on a grey-level picture and leaves coloured drawings intact.
void SaveAndPaintColumns(wxImage& image, int x, int n, int rows, wxImage& saved,
                         const unsigned char (&rgb)[3]);
