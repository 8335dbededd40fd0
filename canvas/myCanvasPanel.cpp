#include "myCanvasPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "CanvasMenus.h"
#include "IProcMemoListener.h"

wxBEGIN_EVENT_TABLE(myCanvasPanel, wxPanel)
    EVT_PAINT(myCanvasPanel::OnPaint)
    EVT_SIZE(myCanvasPanel::OnSize)
    EVT_MOUSE_EVENTS(myCanvasPanel::OnMouseEvent)
    EVT_MENU(CanvasMenuId::kPlay, myCanvasPanel::OnPopupPlay)
    EVT_MENU(CanvasMenuId::kStop, myCanvasPanel::OnPopupStop)
    EVT_MENU(CanvasMenuId::kRedraw, myCanvasPanel::OnPopupRedraw)
    EVT_MENU(CanvasMenuId::kStartTimeFreq, myCanvasPanel::OnPopupStartTimeFreq)
    EVT_MENU(CanvasMenuId::kShowScript, myCanvasPanel::OnPopupShowScript)
    EVT_MENU(CanvasMenuId::kShowTranslation, myCanvasPanel::OnPopupShowTranslation)
    EVT_MENU(CanvasMenuId::kHideScript, myCanvasPanel::OnPopupHideScript)
    EVT_MENU(CanvasMenuId::kDictationCheck, myCanvasPanel::OnPopupDictationCheck)
wxEND_EVENT_TABLE()

// A bitmap or image that cannot be made leaves nothing to draw on: stop with
// an assertion that names the member.
void myCanvasPanel::RequireMade(bool made, const char* member)
{
    if (made)
        return;
    wxFAIL_MSG(wxString::Format("%s could not be created (myCanvasPanel)", member));
    std::abort();
}

myCanvasPanel::myCanvasPanel(wxWindow* parent, IProcMemoListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      m_parentPanel(parent), m_memoListener(listener), m_resizeTimer(this)
{
    SetCursor(wxCursor(wxCURSOR_ARROW));
    // The picture covers the window; the toolkit's background under it would
    // be drawn for nothing on every paint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_TIMER, &myCanvasPanel::OnResizeSettled, this, m_resizeTimer.GetId());
    // Moved to a screen of another scale: a new picture at that scale.
    Bind(wxEVT_DPI_CHANGED, [this](wxDPIChangedEvent& event) {
        event.Skip();
        m_resizeTimer.StartOnce(kResizeSettleMs);
    });
}

myCanvasPanel::~myCanvasPanel() = default;

CanvasGeometry myCanvasPanel::BitmapGeometry() const
{
    const wxSize size = PictureSize();
    return {size.x, size.y};
}

wxSize myCanvasPanel::PictureSize() const
{
    return m_camvasBitmap->GetLogicalSize();
}

int myCanvasPanel::PictureScale() const
{
    return m_camvasBitmap ? static_cast<int>(std::lround(m_camvasBitmap->GetScaleFactor())) : 1;
}

// A window that has no area yet still gets a 1 x 1 bitmap, so that there is
// always something to draw into and paint. On a HiDPI screen the bitmap has
// the screen's pixels (its scale factor times the window's size) and is
// drawn on in window coordinates, so the pictures are sharp and laid out as
// at scale 1.
void myCanvasPanel::MakeBitmap(int width, int height, bool clear)
{
    const double scale = WindowScale();
    if (scale == 1.0) {
        m_camvasBitmap = std::make_unique<wxBitmap>(std::max(width, 1), std::max(height, 1));
    } else {
        m_camvasBitmap = std::make_unique<wxBitmap>();
        m_camvasBitmap->CreateWithDIPSize(std::max(width, 1), std::max(height, 1), scale);
    }
    RequireMade(m_camvasBitmap->IsOk(), "m_camvasBitmap");
    if (clear) {
        wxMemoryDC dc(*m_camvasBitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
    }
}

wxImage myCanvasPanel::BitmapImage() const
{
    wxImage image = m_camvasBitmap->ConvertToImage();
    RequireMade(image.IsOk(), "m_camvasBitmap");
    return image;
}

// Pixel work is done on an image of the bitmap's pixels; the bitmap made from
// it keeps the scale factor.
void myCanvasPanel::ReplaceBitmap(const wxImage& image)
{
    m_camvasBitmap = std::make_unique<wxBitmap>(image, -1, PictureScale());
    RequireMade(m_camvasBitmap->IsOk(), "m_camvasBitmap");
}

void myCanvasPanel::ResetCanvas()
{
    const wxSize size = GetSize();
    MakeBitmap(size.x, size.y, true);
    {
        wxMemoryDC dc(*m_camvasBitmap);
        MakePixelExact(dc);
        dc.SetPen(CanvasPen(*wxBLACK, 1));
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(2, 2, size.x - 4, size.y - 4);
    }
    m_bitmapWidth = size.x;
    m_bitmapHeight = size.y;
    ForgetPlayCursor();
}

double myCanvasPanel::WindowScale() const
{
    const double scale = GetContentScaleFactor();
    return scale > 1.0 ? std::round(scale) : 1.0;
}

bool myCanvasPanel::PrepareBitmap()
{
    const wxSize size = GetSize();
    if (m_camvasBitmap && size.x == m_bitmapWidth && size.y == m_bitmapHeight &&
        PictureScale() == WindowScale())
        return false;
    m_bitmapWidth = size.x;
    m_bitmapHeight = size.y;
    MakeBitmap(size.x, size.y, true);
    // A saved cursor column is the old picture's: put back into the new one
    // it would leave a stale column there.
    ForgetPlayCursor();
    return true;
}

// Without a bitmap there is nothing matching the window: the user is asked to
// redraw, which makes one.
bool myCanvasPanel::IsSizeChanged() const
{
    if (!m_camvasBitmap)
        return true;
    // A window moved to a screen of another scale needs a new picture too.
    return GetSize() != PictureSize() || PictureScale() != WindowScale();
}

void myCanvasPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_camvasBitmap) {
        const wxSize size = GetSize();
        MakeBitmap(size.x, size.y, false);
    }
    // Pixel for pixel on the screen: the bitmap's scale is the window's.
    dc.DrawBitmap(*m_camvasBitmap, 0, 0, false);
    // Until a picture of a new size is made, what it leaves uncovered shows
    // the background.
    const wxSize window = GetClientSize();
    const wxSize picture = PictureSize();
    if (window.x > picture.x || window.y > picture.y) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(GetBackgroundColour()));
        dc.DrawRectangle(picture.x, 0, std::max(window.x - picture.x, 0), window.y);
        dc.DrawRectangle(0, picture.y, picture.x, std::max(window.y - picture.y, 0));
    }
}

void myCanvasPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
    m_resizeTimer.StartOnce(kResizeSettleMs);
}

void myCanvasPanel::OnResizeSettled(wxTimerEvent&)
{
    if (!IsSizeChanged())
        return;
    // The owner's arrays are busy: try again later rather than read them.
    if (m_memoListener != nullptr && !m_memoListener->ProcCanRedraw()) {
        m_resizeTimer.StartOnce(kResizeSettleMs);
        return;
    }
    RedrawAfterResize();
}

void myCanvasPanel::RedrawAfterResize()
{
    if (!IsSizeChanged())
        return;
    const bool blank = m_memoMode == 0 ? (m_waveSamples == nullptr || m_waveCount <= 0)
                                       : (m_displayMode != 1 && m_displayMode != 2);
    if (blank) {
        ResetCanvas();
        Refresh(true);
    } else if (m_memoMode == 0) {
        RedrawWaveIfResized();
    } else {
        RedrawDisplayIfResized();
    }
}

void myCanvasPanel::DrawWave(const double* samples, int count, double top, double bottom)
{
    m_waveSamples = samples;
    m_waveCount = count;
    m_waveTop = top;
    m_waveBottom = bottom;
    m_playStart = 0;
    m_playLength = count;
    PrepareBitmap();
    RenderWaveLayer();
    m_waveEmpty = 0;
    m_displayMode = 0;
}

void myCanvasPanel::RedrawWaveIfResized()
{
    if (!PrepareBitmap())
        return;
    RenderWaveLayer();
    if (m_archImage || m_shadeX != 0 || m_shadeCanvasWidth != 0) {
        int x = m_shadeX;
        int n = m_shadeWidth;
        const int oldWidth = m_shadeCanvasWidth;
        ForgetRangeShading();
        const int newWidth = GetSize().x;
        if (oldWidth != 0 && newWidth != oldWidth) {
            x = static_cast<int>(static_cast<long long>(x) * newWidth / oldWidth);
            n = static_cast<int>(static_cast<long long>(n) * newWidth / oldWidth);
        }
        ShadeColumns(x, n);
    }
    Refresh(true);
    Update();
}

void myCanvasPanel::DrawFrequencyScale(int sampleRate, int low, int high)
{
    m_sampleRate = sampleRate;
    m_rangeLow = low;
    m_rangeHigh = high;
    PrepareBitmap();
    RenderFrequencyTicksLayer();
}

void myCanvasPanel::DrawTimeFrequency(const double* data, int frames, int bins, int sampleRate,
                                      int hop, int low, int high, double bottomLevel,
                                      double topLevel)
{
    m_tfData = data;
    m_tfFrames = frames;
    m_tfBins = bins;
    m_sampleRate = sampleRate;
    m_hopSize = hop;
    m_rangeLow = low;
    m_rangeHigh = high;
    m_levelBottom = bottomLevel;
    m_levelTop = topLevel;
    PrepareBitmap();
    RenderTimeFrequencyLayer();
    m_displayMode = 2;
}

void myCanvasPanel::DrawPitchOverlay(const double* pitchTrack, int count, double pitchTop,
                                     double pitchBottom, const double* powerOnPitch,
                                     const double* powerTrack, const double* powerOnHarmonics)
{
    if (m_tfData == nullptr)
        return;
    m_pitchTrack = pitchTrack;
    m_pitchCount = count;
    m_pitchTop = pitchTop;
    m_pitchBottom = pitchBottom;
    m_powerOnPitch = powerOnPitch;
    m_powerTrack = powerTrack;
    m_powerOnHarmonics = powerOnHarmonics;
    PrepareBitmap();
    RenderPitchOverlayLayer();
}

void myCanvasPanel::DrawOwnContour(const double* pitch, int count)
{
    m_ownPitch = pitch;
    m_ownPitchCount = pitch != nullptr ? count : 0;
    RedrawContours();
}

void myCanvasPanel::DrawModelContour(const double* pitch, int count)
{
    m_modelPitch = pitch;
    m_modelPitchCount = pitch != nullptr ? count : 0;
}

void myCanvasPanel::RedrawContours()
{
    if (m_displayMode != 2 || m_tfData == nullptr || m_pitchTrack == nullptr)
        return;
    const wxSize size = GetSize();
    m_bitmapWidth = size.x;
    m_bitmapHeight = size.y;
    MakeBitmap(size.x, size.y, true);
    RenderFrequencyTicksLayer();
    RenderTimeFrequencyLayer();
    RenderPitchOverlayLayer();
    // A saved cursor column belongs to the picture just replaced.
    ForgetPlayCursor();
    Refresh(true);
}

void myCanvasPanel::DrawSpectrum(const double* spectrum, int count, int lowBin, int highBin,
                                 double bottomLevel, double topLevel)
{
    m_spectrum = spectrum;
    m_spectrumCount = count;
    m_rangeLow = lowBin;
    m_rangeHigh = highBin;
    m_levelBottom = bottomLevel;
    m_levelTop = topLevel;
    PrepareBitmap();
    RenderSpectrumLayer();
    m_displayMode = 1;
}

void myCanvasPanel::RedrawDisplayIfResized()
{
    if (!PrepareBitmap())
        return;
    if (m_displayMode == 1) {
        RenderSpectrumLayer();
    } else {
        RenderFrequencyTicksLayer();
        RenderTimeFrequencyLayer();
        RenderPitchOverlayLayer();
    }
    Refresh(true);
    Update();
}

void myCanvasPanel::EnableMouse(bool enabled)
{
    m_mouseEnabled = enabled;
}

void myCanvasPanel::UseAsDisplayCanvas()
{
    m_memoMode = 1;
}

void myCanvasPanel::MarkResultShown()
{
    m_shownResult = 2;
}

void myCanvasPanel::Blank()
{
    m_mouseEnabled = false;
    ForgetRangeShading();
    RestorePlayCursorColumn();
    m_waveSamples = nullptr;
    m_waveCount = 0;
    m_spectrum = nullptr;
    m_spectrumCount = 0;
    ForgetTimeFrequency();
    m_displayMode = 0;
    m_playStart = 0;
    m_playLength = 0;
    ResetCanvas();
    Refresh(true);
    Update();
}

myCanvasPanel::SampleRange myCanvasPanel::PlaybackRangeWithin(int spanLength) const
{
    SampleRange range;
    range.start = std::clamp(m_playStart, 0, std::max(spanLength, 0));
    range.length = std::clamp(m_playLength, 0, spanLength - range.start);
    return range;
}

void myCanvasPanel::LimitPlaybackRange(int spanLength)
{
    const SampleRange range = PlaybackRangeWithin(spanLength);
    m_playStart = range.start;
    m_playLength = range.length;
}

void myCanvasPanel::ForgetTimeFrequency()
{
    m_tfData = nullptr;
    m_tfFrames = 0;
    m_pitchTrack = nullptr;
    m_powerOnPitch = nullptr;
    m_powerTrack = nullptr;
    m_powerOnHarmonics = nullptr;
    m_pitchCount = 0;
    m_ownPitch = nullptr;
    m_ownPitchCount = 0;
    m_modelPitch = nullptr;
    m_modelPitchCount = 0;
}

void myCanvasPanel::SelectPlaybackSamples(int start, int length)
{
    if (m_waveCount <= 0)
        return;
    m_playStart = std::clamp(start, 0, m_waveCount);
    m_playLength = std::clamp(length, 0, m_waveCount - m_playStart);
    const double perSample = static_cast<double>(GetSize().x - 4) / m_waveCount;
    const int left = TruncToPixel(perSample * m_playStart);
    const int right = TruncToPixel(perSample * (m_playStart + m_playLength));
    if (m_playLength > 0)
        ShadeColumns(left + 2, std::max(right - left, 1));
    else
        RestoreRangeShading();
    Refresh(true);
    Update();
}

void myCanvasPanel::DrawTimeFrequencyCursor(int position)
{
    if (m_displayMode != 2 || m_tfData == nullptr || m_tfFrames <= 0 || m_hopSize <= 0)
        return;
    // The plot's width stands for frames * hop + 2 * bins samples (the image
    // is centred in it), the same scale the image is drawn on.
    const double samples = static_cast<double>(m_tfFrames) * m_hopSize + 2.0 * m_tfBins;
    const int width = GetSize().x;
    PaintCursorColumn(TruncToPixel(static_cast<double>(width - 4) * position / samples) + 2, true);
    Refresh(true);
}

void myCanvasPanel::DrawPlayCursor(int position)
{
    if (m_waveCount <= 0)
        return;
    const int width = GetSize().x;
    PaintCursorColumn(TruncToPixel(static_cast<double>(width - 4) * position / m_waveCount) + 2);
    Refresh(true);
}
