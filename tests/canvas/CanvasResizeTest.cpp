// A resized canvas draws its picture again by itself once the size settles.
#include <functional>
#include <vector>

#include "CanvasFixture.h"

namespace
{

class ResizeTest : public CanvasTest
{
protected:
    // Shows the frame before each test, so the canvas being resized belongs to a visible window.
    void SetUp() override
    {
        CanvasTest::SetUp();
        m_frame->Show();
    }

    // Pumps events for up to 3000 ms until the canvas no longer reports a pending size change;
    // false means it never settled in that time.
    static bool Settles(myCanvasPanel* canvas)
    {
        return PumpUntil([canvas] { return !canvas->IsSizeChanged(); }, 3000);
    }

    // Sixty-four levels at -50 dB, half way up the -100 .. 0 dB range that the spectrum cases draw
    // with.
    std::vector<double> m_data = std::vector<double>(64, -50.0);
};

} // namespace

TEST_F(ResizeTest, EachKindOfPictureIsDrawnAgainAtTheNewSize)
{
    struct Case {
        const char* what;
        int memoMode;
        std::function<void(myCanvasPanel*)> draw;
        Rgb rightEdge; // column W - 3, middle row
        Rgb inside;    // column W - 10, middle row
    };
    const std::vector<Case> cases = {
        {"blank", 0, [](myCanvasPanel* c) { c->ResetCanvas(); }, kBlack, kWhite},
        {"blank display", 1, [](myCanvasPanel* c) { c->ResetCanvas(); }, kBlack, kWhite},
        {"waveform", 0,
         [this](myCanvasPanel* c) {
             m_samples.assign(400, 0.0);
             c->DrawWave(m_samples.data(), 400, 0, 0);
         },
         kBlack, kBlack}, // silence: the trace runs along the middle row
        {"spectrum", 1,
         [this](myCanvasPanel* c) { c->DrawSpectrum(m_data.data(), 64, 0, 64, -100, 0); },
         kMidnightBlue, kBlack},
    };
    for (const Case& c : cases) {
        myCanvasPanel* canvas = MakeCanvas(60, 40);
        canvas->m_memoMode = c.memoMode;
        c.draw(canvas);
        // Grows from 60 x 40 to 140 x 60. The checks read columns 137, 130 and 138 of the middle
        // row 30, that is W - 3, W - 10 and W - 2, and W - 2 must be white for every kind of
        // picture.
        canvas->SetSize(140, 60);
        // Not at once: a drag sends many sizes, and the picture waits for the last.
        EXPECT_TRUE(canvas->IsSizeChanged()) << c.what;
        ASSERT_TRUE(Settles(canvas)) << c.what;
        const wxImage picture = Picture(canvas);
        ASSERT_EQ(picture.GetSize(), wxSize(140, 60)) << c.what;
        EXPECT_EQ(At(picture, 137, 30), c.rightEdge) << c.what;
        EXPECT_EQ(At(picture, 130, 30), c.inside) << c.what;
        EXPECT_EQ(At(picture, 138, 30), kWhite) << c.what;
        canvas->Destroy();
    }
}

TEST_F(ResizeTest, ThePictureWaitsWhileTheOwnerIsWritingItsArrays)
{
    myCanvasPanel* canvas = MakeCanvas(60, 40);
    canvas->m_memoMode = 1;
    canvas->DrawSpectrum(m_data.data(), 64, 0, 64, -100, 0);
    m_listener.canRedraw = false;
    canvas->SetSize(100, 40);
    // Four settle periods give the settle timer ample time to fire, so a width still at 60 shows
    // the redraw was held back and not merely late.
    PumpEvents(4 * myCanvasPanel::kResizeSettleMs);
    EXPECT_EQ(canvas->m_camvasBitmap->GetWidth(), 60);
    m_listener.canRedraw = true;
    ASSERT_TRUE(Settles(canvas));
    EXPECT_EQ(At(Picture(canvas), 97, 20), kMidnightBlue);
    EXPECT_TRUE(m_listener.calls.empty());
}
