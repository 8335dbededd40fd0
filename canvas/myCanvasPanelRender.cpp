// The canvas's pictures: renderers over the stored inputs, the range shading
// and the play cursor.
#include <algorithm>

#include <wx/dcmemory.h>

#include "ColumnArchive.h"
#include "OwnContourRenderer.h"
#include "PitchOverlayRenderer.h"
#include "TimeFrequencyRenderer.h"
#include "WaveRenderer.h"
#include "myCanvasPanel.h"

namespace
{

// Grey ceiling of the shaded playback range, and of the cursor (black).
constexpr unsigned char kShadeGrey = 192;
constexpr unsigned char kCursorGrey = 0;
// Over the grey-level time-frequency image the cursor is coloured to show.
constexpr unsigned char kImageCursor[3] = {255, 64, 64};

} // namespace

void myCanvasPanel::RenderWaveLayer()
{
    {
        wxMemoryDC dc(*m_camvasBitmap);
        const WaveInput wave{m_waveSamples, m_waveCount, m_waveTop, m_waveBottom};
        if (RenderWave(dc, BitmapGeometry(), wave))
            m_pitchTrack = nullptr;
    }
    // A saved cursor column belongs to the picture just replaced.
    ForgetPlayCursor();
}

void myCanvasPanel::RenderSpectrumLayer()
{
    {
        wxMemoryDC dc(*m_camvasBitmap);
        const SpectrumInput spectrum{m_spectrum,  m_spectrumCount, m_rangeLow,
                                     m_rangeHigh, m_levelBottom,   m_levelTop};
        if (RenderSpectrum(dc, BitmapGeometry(), spectrum))
            m_pitchTrack = nullptr;
    }
    Refresh(true);
}

void myCanvasPanel::RenderFrequencyTicksLayer()
{
    wxMemoryDC dc(*m_camvasBitmap);
    RenderFrequencyTicks(dc, BitmapGeometry(), m_sampleRate, m_rangeLow, m_rangeHigh);
}

// The image covers a block of the picture completely, so it is computed into
// an image of just that block and copied in, which leaves every other pixel
// as it was without converting the whole picture.
void myCanvasPanel::RenderTimeFrequencyLayer()
{
    const TimeFrequencyInput input{m_tfData,   m_tfFrames,  m_tfBins,      m_sampleRate, m_hopSize,
                                   m_rangeLow, m_rangeHigh, m_levelBottom, m_levelTop};
    if (!CanRenderTimeFrequency(input))
        return;
    const CanvasGeometry canvas = BitmapGeometry();
    wxMemoryDC dc(*m_camvasBitmap);
    const wxRect area = TimeFrequencyImageArea(canvas, input);
    if (!area.IsEmpty()) {
        wxImage block(area.width, area.height, false);
        RequireMade(block.IsOk(), "m_camvasBitmap");
        RenderTimeFrequencyPixels({block.GetData(), area.width, area.GetTopLeft()}, canvas, input);
        // On a HiDPI screen each cell covers scale x scale screen pixels, with
        // sharp edges rather than smoothed ones.
        const int scale = PictureScale();
        if (scale != 1)
            block.Rescale(area.width * scale, area.height * scale, wxIMAGE_QUALITY_NEAREST);
        const wxBitmap pixels(block, -1, scale);
        RequireMade(pixels.IsOk(), "m_camvasBitmap");
        dc.DrawBitmap(pixels, area.GetTopLeft(), false);
    }
    RenderTimeFrequencyLabels(dc, canvas, input);
}

void myCanvasPanel::RenderPitchOverlayLayer()
{
    if (m_pitchTrack == nullptr)
        return;
    const CanvasGeometry canvas = BitmapGeometry();
    const ImageSpan span =
        TimeFrequencyImageSpan(m_tfFrames, m_hopSize, m_tfBins, canvas.PlotWidth());
    const PitchOverlayInput overlay{m_pitchTrack,   m_pitchCount, m_pitchTop,         m_pitchBottom,
                                    m_powerOnPitch, m_powerTrack, m_powerOnHarmonics, m_sampleRate};
    wxMemoryDC dc(*m_camvasBitmap);
    RenderPitchOverlay(dc, canvas, span, overlay);
    const OwnContourInput model{m_modelPitch, m_modelPitchCount, m_pitchTop, m_pitchBottom, true};
    RenderOwnContour(dc, canvas, span, model);
    const OwnContourInput own{m_ownPitch, m_ownPitchCount, m_pitchTop, m_pitchBottom};
    RenderOwnContour(dc, canvas, span, own);
}

// Greys out columns x .. x + n - 1, first putting back an earlier shading. A
// band that would pass the right edge (or is empty) is not made, and the
// earlier one stays. Column 0 is never shaded: a saved x of 0 means "none".
// Columns are window columns; on a HiDPI picture each is `scale` pixels wide.
void myCanvasPanel::ShadeColumns(int x, int n)
{
    const wxSize size = GetSize();
    if (!m_camvasBitmap || static_cast<long long>(x) + n > size.x || x < 1 || n < 1 || size.y < 1 ||
        x + n > PictureSize().x)
        return;
    const int scale = PictureScale();
    wxImage image = BitmapImage();
    if (m_archImage && m_shadeX != 0) {
        PutColumnsBack(image, m_shadeX * scale, *m_archImage);
        m_archImage.reset();
        m_shadeX = m_shadeWidth = m_shadeCanvasWidth = 0;
    }
    const int rows = size.y * scale;
    m_archImage = std::make_unique<wxImage>(n * scale, rows, true);
    RequireMade(m_archImage->IsOk(), "m_archImage");
    SaveAndDarkenColumns(image, x * scale, n * scale, rows, *m_archImage, kShadeGrey);
    m_shadeCanvasWidth = size.x;
    m_shadeX = x;
    m_shadeWidth = n;
    ReplaceBitmap(image);
}

// Paints the play cursor, a black column, after putting back the column the
// previous cursor covered, so that the cursor leaves no trail.
void myCanvasPanel::PaintCursorColumn(int x, bool coloured)
{
    const wxSize size = GetSize();
    if (!m_camvasBitmap || x + 1 > size.x || x < 1 || size.y < 1 || x + 1 > PictureSize().x)
        return;
    const int scale = PictureScale();
    wxImage image = BitmapImage();
    if (m_lineArchImage && m_cursorX != 0)
        PutColumnsBack(image, m_cursorX * scale, *m_lineArchImage);
    // After the window has changed height the column is saved at the new one.
    const int rows = size.y * scale;
    if (!m_lineArchImage || m_lineArchImage->GetHeight() != rows ||
        m_lineArchImage->GetWidth() != scale) {
        m_lineArchImage = std::make_unique<wxImage>(scale, rows, true);
        RequireMade(m_lineArchImage->IsOk(), "m_lineArchImage");
    }
    if (coloured)
        SaveAndPaintColumns(image, x * scale, scale, rows, *m_lineArchImage, kImageCursor);
    else
        SaveAndDarkenColumns(image, x * scale, scale, rows, *m_lineArchImage, kCursorGrey);
    m_cursorX = x;
    m_cursorWidth = 1;
    m_cursorCanvasWidth = size.x;
    ReplaceBitmap(image);
}

void myCanvasPanel::RestorePlayCursorColumn()
{
    if (!m_lineArchImage || m_cursorX == 0)
        return;
    wxImage image = BitmapImage();
    PutColumnsBack(image, m_cursorX * PictureScale(), *m_lineArchImage);
    ForgetPlayCursor();
    ReplaceBitmap(image);
}

void myCanvasPanel::RestoreRangeShading()
{
    if (!m_archImage || m_shadeX == 0)
        return;
    wxImage image = BitmapImage();
    PutColumnsBack(image, m_shadeX * PictureScale(), *m_archImage);
    m_archImage.reset();
    m_shadeX = m_shadeWidth = m_shadeCanvasWidth = 0;
    ReplaceBitmap(image);
}

void myCanvasPanel::ForgetRangeShading()
{
    if (!m_archImage)
        return;
    m_archImage.reset();
    m_shadeX = m_shadeWidth = m_shadeCanvasWidth = 0;
}

void myCanvasPanel::ForgetPlayCursor()
{
    m_lineArchImage.reset();
    m_cursorX = m_cursorWidth = m_cursorCanvasWidth = 0;
}
