// The yardsticks of bench_key_to_pixels: the least a wx program does to put
// a new picture on the screen.
//   bench_minimal_canvas empty            an empty frame, shown
//   bench_minimal_canvas canvas W H       a W x H frame whose client area is one
//                                         canvas; F12 draws the other of two
//                                         10 s recordings on it
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace
{

constexpr int kSamples = 10 * 44100;

// 10 s of a tone whose loudness swells, one of two shapes.
std::vector<double> MakeSamples(int which)
{
    std::vector<double> samples(kSamples);
    const double pitch = which == 0 ? 130.0 : 190.0;
    for (int i = 0; i < kSamples; ++i) {
        const double t = i / 44100.0;
        samples[i] = 20000.0 * std::fabs(std::sin(t * (which == 0 ? 2.0 : 3.0))) *
                     std::sin(2.0 * M_PI * pitch * t);
    }
    return samples;
}

// The least a wx program does to show a recording: the smallest and largest
// sample of each column joined by a stroke, on white, then a refresh.
class Canvas : public wxPanel
{
public:
    explicit Canvas(wxWindow* parent) : wxPanel(parent)
    {
        m_samples[0] = MakeSamples(0);
        m_samples[1] = MakeSamples(1);
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            if (m_picture.IsOk())
                dc.DrawBitmap(m_picture, 0, 0, false);
        });
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            Draw();
        });
    }

    void ShowOther()
    {
        m_shown = 1 - m_shown;
        Draw();
        Refresh(false);
    }

private:
    void Draw()
    {
        const wxSize size = GetClientSize();
        m_picture = wxBitmap(std::max(size.x, 1), std::max(size.y, 1));
        wxMemoryDC dc(m_picture);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        const std::vector<double>& samples = m_samples[m_shown];
        const double middle = size.y / 2.0;
        const double scale = middle / 32768.0;
        for (int x = 0; x < size.x; ++x) {
            const auto first = samples.begin() + static_cast<long>(samples.size()) * x / size.x;
            const auto last =
                samples.begin() + static_cast<long>(samples.size()) * (x + 1) / size.x;
            if (first == last)
                continue;
            const auto [low, high] = std::minmax_element(first, last);
            dc.DrawLine(x, static_cast<int>(middle - *high * scale), x,
                        static_cast<int>(middle - *low * scale) + 1);
        }
    }

    std::vector<double> m_samples[2];
    wxBitmap m_picture;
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
