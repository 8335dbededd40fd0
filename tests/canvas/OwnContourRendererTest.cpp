#include <vector>

#include "CanvasFixture.h"
#include "OwnContourRenderer.h"

namespace
{

const Rgb kMagenta{255, 0, 255};

// A black 100-frame image on a 404 x 204 canvas (399 image columns, frame i
// from column trunc(3.99 i + 2)), the model's pitch at 200 Hz on every frame,
// the scale 800 .. 0 Hz over 200 rows.
class OwnContourTest : public CanvasTest
{
protected:
    static constexpr int kFrames = 100;
    std::vector<double> m_map = std::vector<double>(kFrames * 4, -100.0);
    std::vector<double> m_modelPitch = std::vector<double>(kFrames, 200.0);

    myCanvasPanel* OverlaidCanvas()
    {
        myCanvasPanel* canvas = MakeCanvas(404, 204);
        canvas->DrawFrequencyScale(8000, 0, 4000);
        canvas->DrawTimeFrequency(m_map.data(), kFrames, 4, 8000, 10000, 0, 4000, -100, 0);
        canvas->DrawPitchOverlay(m_modelPitch.data(), kFrames, 800.0, 0.0, nullptr, nullptr,
                                 nullptr);
        return canvas;
    }

    static int FrameColumn(int frame) { return static_cast<int>(frame * 399.0 / kFrames + 2); }

    // Magenta pixels in the columns of frames first .. last, rows from `top` down.
    static int MagentaIn(const wxImage& image, int first, int last, int top = 100)
    {
        int found = 0;
        for (int x = FrameColumn(first); x <= FrameColumn(last); ++x)
            for (int y = top; y < image.GetHeight(); ++y)
                found += At(image, x, y) == kMagenta;
        return found;
    }
};

TEST_F(OwnContourTest, DrawnOnlyOverVoicedFramesAndOverTheModelsPitch)
{
    // Voiced: 20 .. 39 at 150 Hz, 60 .. 79 at the model's 200 Hz, and 90 alone.
    std::vector<double> own(kFrames, 0.0);
    for (int i = 20; i < 40; ++i)
        own[i] = 150.0;
    for (int i = 60; i < 80; ++i)
        own[i] = 200.0;
    own[90] = 300.0;
    myCanvasPanel* canvas = OverlaidCanvas();
    canvas->DrawOwnContour(own.data(), kFrames);
    const wxImage image = Picture(canvas);

    struct Span {
        int first, last;
        bool voiced;
    };
    const Span spans[] = {{0, 18, false},  {21, 38, true}, {41, 58, false}, {61, 78, true},
                          {81, 88, false}, {90, 90, true}, {92, 99, false}};
    for (const Span& s : spans)
        EXPECT_EQ(MagentaIn(image, s.first, s.last) > 0, s.voiced) << s.first << " .. " << s.last;
    // At 150 Hz: row trunc(200 - 150 / 4 + 2) = 164.
    EXPECT_EQ(At(image, FrameColumn(30), 164), kMagenta);
    // Where both contours lie on one row, the learner's is on top.
    EXPECT_EQ(At(image, FrameColumn(70), 152), kMagenta);
    EXPECT_EQ(At(image, FrameColumn(50), 152), kCoral);
    // The legend line sits at the top right.
    int legend = 0;
    for (int x = 300; x < 402; ++x)
        for (int y = 80; y < 100; ++y)
            legend += At(image, x, y) == kMagenta;
    EXPECT_GT(legend, 0);
}

TEST_F(OwnContourTest, TakenAwayAndForgottenWithTheImage)
{
    const std::vector<double> own(kFrames, 150.0);
    myCanvasPanel* canvas = OverlaidCanvas();
    canvas->DrawOwnContour(own.data(), kFrames);
    ASSERT_GT(MagentaIn(Picture(canvas), 0, kFrames - 1, 0), 0);

    canvas->DrawOwnContour(nullptr, 0);
    const wxImage without = Picture(canvas);
    EXPECT_EQ(MagentaIn(without, 0, kFrames - 1, 0), 0);
    EXPECT_EQ(At(without, FrameColumn(50), 152), kCoral);

    // A new recording's image comes without the old contour.
    canvas->DrawOwnContour(own.data(), kFrames);
    canvas->ForgetTimeFrequency();
    canvas->DrawTimeFrequency(m_map.data(), kFrames, 4, 8000, 10000, 0, 4000, -100, 0);
    canvas->DrawPitchOverlay(m_modelPitch.data(), kFrames, 800.0, 0.0, nullptr, nullptr, nullptr);
    EXPECT_EQ(MagentaIn(Picture(canvas), 0, kFrames - 1, 0), 0);
}

} // namespace
