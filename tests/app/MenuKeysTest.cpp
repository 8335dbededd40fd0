// The menus' keys pressed in the dictation box, as real key events through
// the toolkit's input method. The test program runs this once more under
// GTK's XIM input module in a Japanese locale, where a key such as Ctrl+1
// would otherwise be typed into the box.
#include <gtest/gtest.h>

#include <wx/menu.h>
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

// Each menu opens on Alt and its letter pressed in the dictation box (F10 is
// the stop key), the letter is not typed, and the menus keep their labels.
TEST(MenuKeys, EachMenuOpensOnAltAndItsLetterFromTheDictationBox)
{
    wxWeakRef<MyFrame> frame = MyApp::StartMainFrame();
    PumpEvents(100);
    frame->Raise();
    frame->m_decttext->SetFocus();
    PumpUntil([&] { return wxWindow::FindFocus() == frame->m_decttext; }, 2000);
    ASSERT_EQ(wxWindow::FindFocus(), frame->m_decttext);

    wxMenuBar* bar = frame->GetMenuBar();
    wxMenu* open = nullptr;
    frame->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        open = event.GetMenu();
        event.Skip();
    });
    frame->Bind(wxEVT_MENU_CLOSE, [&](wxMenuEvent& event) {
        open = nullptr;
        event.Skip();
    });
    wxUIActionSimulator keys;
    const struct {
        char letter;
        std::size_t menu;
        const char* label;
    } cases[] = {{'f', 0, "&ファイル"}, {'m', 1, "&メモ"}, {'h', 2, "&ヘルプ"}, {'p', 3, "&練習"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.letter);
        keys.Char(c.letter, wxMOD_ALT);
        EXPECT_TRUE(PumpUntil([&] { return open == bar->GetMenu(c.menu); }, 2000));
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(PumpUntil([&] { return open == nullptr; }, 2000));
        PumpEvents(50);
        EXPECT_EQ(bar->GetMenuLabel(c.menu), wxString::FromUTF8(c.label));
    }
    EXPECT_EQ(frame->m_decttext->GetValue(), "");
    frame->Destroy();
    PumpEvents(20);
}
