// The menus' keys pressed in the dictation box, as real key events through
// the toolkit's input method. The test program runs this once more under
// GTK's XIM input module in a Japanese locale, where a key such as Ctrl+1
// would otherwise be typed into the box.
#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "GuiTest.h"
#include "MyApp.h"
#include "MyFrame.h"

TEST(MenuKeys, TheRepeatKeysReachTheirCommandsFromTheDictationBox)
{
    wxWeakRef<MyFrame> frame = MyApp::StartMainFrame();
    PumpEvents(100);
    const TempRecording recording(TempRecording::SamplesForFrames(8));
    LoadRecording(*frame, recording);
    frame->Raise();
    frame->m_decttext->SetFocus();
    PumpUntil([&] { return wxWindow::FindFocus() == frame->m_decttext; }, 2000);
    ASSERT_EQ(wxWindow::FindFocus(), frame->m_decttext);

    wxUIActionSimulator keys;
    const struct {
        int key;
        int repeats;
    } cases[] = {{'0', 0}, {'3', 3}, {'1', 1}, {'2', 2}, {'5', 5}, {'1', 1}};
    for (const auto& c : cases) {
        keys.Char(c.key, wxMOD_CONTROL);
        PumpUntil([&] { return FrameProbe::PlayChoices(*frame).Repeats() == c.repeats; }, 2000);
        EXPECT_EQ(FrameProbe::PlayChoices(*frame).Repeats(), c.repeats) << "Ctrl+" << char(c.key);
        EXPECT_EQ(frame->m_decttext->GetValue(), "") << "Ctrl+" << char(c.key);
    }
    // Text still goes into the box.
    keys.Text("ab1");
    PumpUntil([&] { return frame->m_decttext->GetValue() == "ab1"; }, 2000);
    EXPECT_EQ(frame->m_decttext->GetValue(), "ab1");
    EXPECT_EQ(FrameProbe::PlayChoices(*frame).Repeats(), 1);
    frame->Destroy();
    PumpEvents(20);
}
