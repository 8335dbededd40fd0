// The yardsticks of bench_key_to_pixels: the least a wx program does to put
// a new picture on the screen.
//   bench_minimal_canvas empty            an empty frame, shown
//   bench_minimal_canvas canvas W H       a W x H frame whose client area is one
//                                         canvas; F12 shows the other of two
//                                         pictures drawn at start
#include <cmath>
#include <cstdlib>
#include <memory>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace
{

// A waveform-like trace, one of two shapes, on white.
wxBitmap DrawPicture(const wxSize& size, int which)
{
    wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1));
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    const int middle = size.y / 2;
    for (int x = 0; x < size.x; ++x) {
        const double phase = x * (which == 0 ? 0.05 : 0.09);
        const int height = static_cast<int>(middle * 0.8 * std::fabs(std::sin(phase)));
        dc.DrawLine(x, middle - height, x, middle + height + 1);
    }
    return bitmap;
}

class Canvas : public wxPanel
{
public:
    explicit Canvas(wxWindow* parent) : wxPanel(parent)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (m_pictures[m_shown].IsOk())
                dc.DrawBitmap(m_pictures[m_shown], 0, 0, false);
        });
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            m_pictures[0] = DrawPicture(GetClientSize(), 0);
            m_pictures[1] = DrawPicture(GetClientSize(), 1);
        });
    }

    void ShowOther()
    {
        m_shown = 1 - m_shown;
        Refresh(false);
    }

private:
    wxBitmap m_pictures[2];
    int m_shown = 0;
};

class MinimalApp : public wxApp
{
public:
    bool OnInit() override
    {
        const bool empty = argc < 2 || wxString(argv[1]) != "canvas";
        const wxSize size = argc >= 4
                                ? wxSize(std::atoi(argv[2].c_str()), std::atoi(argv[3].c_str()))
                                : wxSize(800, 600);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "yardstick", wxPoint(0, 0), size);
        if (!empty) {
            auto* canvas = new Canvas(frame);
            frame->Bind(wxEVT_CHAR_HOOK, [canvas](wxKeyEvent& event) {
                if (event.GetKeyCode() == WXK_F12)
                    canvas->ShowOther();
                else
                    event.Skip();
            });
        }
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(MinimalApp);
