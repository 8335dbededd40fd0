#include "myCanvasPanel.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include "IProcMemoListener.h"

wxBEGIN_EVENT_TABLE(myCanvasPanel, wxPanel)
    EVT_PAINT(myCanvasPanel::OnPaint)
wxEND_EVENT_TABLE()

myCanvasPanel::myCanvasPanel(wxWindow* parent, IProcMemoListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel"),
      m_parentPanel(parent), m_memoListener(listener)
{
    SetCursor(wxCursor(wxCURSOR_ARROW));
}

myCanvasPanel::~myCanvasPanel() = default;

void myCanvasPanel::ResetCanvas()
{
    const wxSize size = GetSize();
    m_camvasBitmap = std::make_unique<wxBitmap>(std::max(size.x, 1), std::max(size.y, 1));
    wxASSERT_MSG(m_camvasBitmap->IsOk(), "m_camvasBitmap");
    wxMemoryDC dc(*m_camvasBitmap);
    // Lines are drawn on whole pixels; smoothing would grey the frame's corners.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext())
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(2, 2, size.x - 4, size.y - 4);
    m_bitmapWidth = size.x;
    m_bitmapHeight = size.y;
}

void myCanvasPanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (!m_camvasBitmap) {
        const wxSize size = GetSize();
        m_camvasBitmap = std::make_unique<wxBitmap>(std::max(size.x, 1), std::max(size.y, 1));
    }
    wxMemoryDC source(*m_camvasBitmap);
    dc.Blit(0, 0, m_camvasBitmap->GetWidth(), m_camvasBitmap->GetHeight(), &source, 0, 0, wxCOPY,
            true);
}

// The drawing operations below are completed by the canvas renderers.
void myCanvasPanel::DrawWave(const double*, int, double, double) {}
void myCanvasPanel::RedrawWaveIfResized() {}
void myCanvasPanel::DrawFrequencyScale(int, int, int) {}
void myCanvasPanel::DrawTimeFrequency(const double*, int, int, int, int, int, int, double, double) {}
void myCanvasPanel::DrawPitchOverlay(const double*, int, double, double, const double*,
                                     const double*, const double*)
{
}
void myCanvasPanel::DrawSpectrum(const double*, int, int, int, double, double) {}
void myCanvasPanel::RedrawDisplayIfResized() {}
void myCanvasPanel::DrawPlayCursor(int) {}
void myCanvasPanel::RestorePlayCursorColumn() {}
void myCanvasPanel::RestoreRangeShading() {}
void myCanvasPanel::ForgetRangeShading() {}
bool myCanvasPanel::IsSizeChanged() const { return false; }
bool myCanvasPanel::PrepareBitmap() { return false; }
