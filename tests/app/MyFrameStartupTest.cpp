/*
 * Checks the main frame as it stands right after start. The tests cover control values and
 * editability, choice entries, focus, the status bar, the icon, canvas bitmaps, menu items and
 * their ids, button ids and sizes, the order in which children are created, resizing and quitting.
 * Each test gets a fresh frame from MyApp::StartMainFrame, held through a weak reference. TearDown
 * destroys the frame only if it still exists, since the quit test closes its own.
 */
#include <gtest/gtest.h>

#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/rawbmp.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "FrameProbe.h"
#include "GuiTest.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "ProgramInfo.h"
#include "WxText.h"
#include "myCanvasPanel.h"

namespace
{

class MyFrameStartup : public testing::Test
{
protected:
    void SetUp() override
    {
        frame = MyApp::StartMainFrame();
        // Pumping lets the frame lay out and draw its canvases before any check.
        PumpEvents(100);
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        PumpEvents(20);
    }
    // The weak reference becomes null once the frame is destroyed. The quit test waits for this,
    // and TearDown relies on it.
    wxWeakRef<MyFrame> frame;
};

wxColour PixelAt(const wxBitmap& bitmap, int x, int y)
{
    // The whole bitmap is converted on each call, which is acceptable for the few pixels each test
    // reads.
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

} // namespace

TEST_F(MyFrameStartup, ShowsTheStartStateOfEveryControl)
{
    EXPECT_EQ(frame->GetTitle(), "Quillaby");
    EXPECT_EQ(frame->m_lboxLog->GetCount(), 0u);
    for (wxTextCtrl* text : {frame->m_memopostext, frame->m_waveNameCtrl, frame->m_searchTextCtrl,
                             frame->m_postext, frame->m_decttext})
        EXPECT_TRUE(text->GetValue().empty());
    EXPECT_FALSE(frame->m_memopostext->IsEditable());
    EXPECT_FALSE(frame->m_waveNameCtrl->IsEditable());
    EXPECT_FALSE(frame->m_postext->IsEditable());
    EXPECT_TRUE(frame->m_searchTextCtrl->IsEditable());
    EXPECT_TRUE(frame->m_decttext->IsEditable());

    ASSERT_EQ(frame->m_seqOrRandChoice->GetCount(), 2u);
    EXPECT_EQ(frame->m_seqOrRandChoice->GetString(0), U8("整順"));
    EXPECT_EQ(frame->m_seqOrRandChoice->GetString(1), U8("乱順"));
    EXPECT_EQ(frame->m_seqOrRandChoice->GetSelection(), 0);
    ASSERT_EQ(frame->m_hearingOrDictChoice->GetCount(), 2u);
    EXPECT_EQ(frame->m_hearingOrDictChoice->GetString(0), U8("書き取り"));
    EXPECT_EQ(frame->m_hearingOrDictChoice->GetString(1), U8("聴き取り"));
    EXPECT_EQ(frame->m_hearingOrDictChoice->GetSelection(), 0);

    // The dictation box must hold the keyboard focus from the start.
    EXPECT_EQ(wxWindow::FindFocus(), frame->m_decttext);
    // Two fields: the learner's text first, then the maker line.
    EXPECT_EQ(frame->GetStatusBar()->GetFieldsCount(), 2);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), ProgramInfo::MakerLine());
    EXPECT_TRUE(frame->GetIcon().IsOk());
    EXPECT_EQ(frame->GetIcon().GetWidth(), 32);

    // The upper canvas starts in mode 0 and the lower canvas in mode 1.
    EXPECT_EQ(frame->m_canvasPanelUp->m_memoMode, 0);
    EXPECT_EQ(frame->m_canvasPanel->m_memoMode, 1);
    EXPECT_FALSE(frame->m_refreshTimer->IsRunning());
    EXPECT_FALSE(frame->m_refreshTimerStreamPlay->IsRunning());
    // -1 means that no lesson has been chosen yet.
    EXPECT_EQ(frame->m_lessonIndex, -1);
    EXPECT_FALSE(frame->m_scriptShown);
}

TEST_F(MyFrameStartup, MakerLineHasNameAddressAndTrailingSpace)
{
    const wxString line = ProgramInfo::MakerLine();
    // The expected shape is: opening bracket, the Japanese name, the Latin name in parentheses,
    // closing bracket and a space.
    EXPECT_TRUE(line.StartsWith(U8("「") + ProgramInfo::MakerNameJapanese() + "(" +
                                ProgramInfo::MakerNameLatin() + U8(")」 ")));
    EXPECT_TRUE(line.EndsWith(ProgramInfo::HomePageUrl() + " "));
    // The home page is a local file URL to the bundled documentation index.
    EXPECT_TRUE(ProgramInfo::HomePageUrl().StartsWith("file://"));
    EXPECT_TRUE(ProgramInfo::HomePageUrl().EndsWith("docs/index.html"));
}

TEST_F(MyFrameStartup, BothCanvasesStartWhiteWithABlackFrame)
{
    for (myCanvasPanel* canvas : {frame->m_canvasPanelUp, frame->m_canvasPanel}) {
        ASSERT_TRUE(canvas->m_camvasBitmap);
        const wxSize size = canvas->GetSize();
        const wxBitmap& bitmap = *canvas->m_camvasBitmap;
        // The bitmap must match the panel's size exactly, so a pixel position on the bitmap is the
        // same position on the panel.
        ASSERT_EQ(bitmap.GetWidth(), size.x);
        ASSERT_EQ(bitmap.GetHeight(), size.y);
        // The black frame lies 2 px inside each edge. At width 600, columns 2 and 597 are black
        // while columns 0, 1 and 598 stay white, and the interior is white.
        EXPECT_EQ(PixelAt(bitmap, 0, 0), *wxWHITE);
        EXPECT_EQ(PixelAt(bitmap, 1, 1), *wxWHITE);
        EXPECT_EQ(PixelAt(bitmap, 2, 2), *wxBLACK);
        EXPECT_EQ(PixelAt(bitmap, size.x - 3, size.y - 3), *wxBLACK);
        EXPECT_EQ(PixelAt(bitmap, size.x - 2, size.y - 2), *wxWHITE);
        EXPECT_EQ(PixelAt(bitmap, size.x / 2, 2), *wxBLACK);
        EXPECT_EQ(PixelAt(bitmap, size.x / 2, size.y / 2), *wxWHITE);
    }
}

TEST_F(MyFrameStartup, MenusMatchTheCommandTable)
{
    struct Item {
        int menu;
        // Label text, then after the tab the accelerator shown in the menu.
        const char* text; // label, a tab and the accelerator
        const char* help;
        int id;
    };
    // Within each menu, entries must be listed in position order. Ids are literal numbers, so
    // renumbering the commands breaks this table.
    const Item items[] = {
        {0, "&フォルダ\tAlt-R", "folder", 5021},
        {0, "取り込み…", "Import a recording", 5140},
        {0, "Anki に書き出す…", "このフォルダのレッスンを Anki のデッキ (.apkg) に書き出す", 5163},
        {0, "&終了\tAlt-X", "Quit this program", 5006},
        {1, "&合格\tF4", "Passed", 5019},
        {1, "&書き取りを確認\tF5", "Check Dict Result", 5025},
        {1, "&スクリプトを表示\tF6", "Show Script", 5022},
        {1, "&訳を表示\tF7", "Show TransScript", 5023},
        {1, "&スクリプトを非表示\tF8", "Hide Script", 5024},
        {1, "&再生\tF9", "Play sound", 5032},
        {1, "&停止\tF10", "Stop sound", 5033},
        {1, "&|<\tF11", "|<", 5044},
        {1, "&>|\tF12", ">|", 5047},
        {2, "使い方\tF1", "使い方ガイドをこのプログラムの中で開く", 5170},
        {2, "開発者頁の表示", "Show dev page", 5026},
        {2, "& Quillaby について...", "Show about dialog", 5014},
    };
    wxMenuBar* bar = frame->GetMenuBar();
    // The practice menu follows the three menus of the command table.
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), U8("&ファイル"));
    EXPECT_EQ(bar->GetMenuLabel(1), U8("&メモ"));
    EXPECT_EQ(bar->GetMenuLabel(2), U8("&ヘルプ"));
    EXPECT_EQ(bar->GetMenuLabel(3), U8("&練習"));

    // seen counts the items met so far in each of the first three menus, which gives each item's
    // expected position.
    std::vector<size_t> seen(3, 0);
    for (const Item& item : items) {
        wxMenu* menu = bar->GetMenu(item.menu);
        const size_t position = seen[item.menu]++;
        // Asserting first keeps FindItemByPosition within the menu.
        ASSERT_LT(position, menu->GetMenuItemCount()) << item.text;
        const wxMenuItem* menuItem = menu->FindItemByPosition(position);
        EXPECT_EQ(menuItem->GetId(), item.id) << item.text;
        EXPECT_EQ(menuItem->GetItemLabel(), U8(item.text));
        EXPECT_EQ(menuItem->GetHelp(), U8(item.help)) << item.text;
        // A separator or checkable item at any position would fail here and shift every later
        // position.
        EXPECT_EQ(menuItem->GetKind(), wxITEM_NORMAL) << item.text;
    }
    // The final counts must match, so none of the first three menus has extra items. The fourth
    // (practice) menu is not checked item by item.
    for (int m = 0; m < 3; ++m)
        EXPECT_EQ(bar->GetMenu(m)->GetMenuItemCount(), seen[m]);
}

TEST_F(MyFrameStartup, ButtonsHaveTheirIdsLabelsAndMinimumSizes)
{
    struct Button {
        int id;
        const char* label;
        wxSize minSize;
    };
    const Button buttons[] = {
        {5020, "フォルダ", {120, 34}},
        {5043, "|<", {40, 20}},
        {5018, "合格", {60, 20}},
        {5048, ">|", {40, 20}},
        {5045, "|<<<<", {60, 20}},
        {5046, ">>>>|", {60, 20}},
        {5031, "書き取りの確認", {100, 20}},
        {5121, "採点", {60, 20}},
        {5028, "スクリプトの表示", {100, 20}},
        {5029, "日本語訳の表示", {100, 20}},
        {5030, "スクリプトの非表示", {100, 20}},
        {5059, "|>", {80, 20}},
        {5061, "||", {80, 20}},
    };
    for (const Button& expected : buttons) {
        // Finds the window by id under the panel. The cast rejects a window with that id that is
        // not a button.
        auto* button = dynamic_cast<wxButton*>(frame->m_panel->FindWindow(expected.id));
        ASSERT_NE(button, nullptr) << expected.id;
        EXPECT_EQ(button->GetLabel(), U8(expected.label)) << expected.id;
        // The given size is the least; the theme may need more for the label.
        EXPECT_GE(button->GetMinSize().x, expected.minSize.x) << expected.id;
        EXPECT_GE(button->GetMinSize().y, expected.minSize.y) << expected.id;
        // Only the actual width is held to the minimum.
        EXPECT_GE(button->GetSize().x, expected.minSize.x) << expected.id;
    }
    // These minimums are exact, unlike the buttons', which may grow with the theme.
    EXPECT_EQ(frame->m_canvasPanelUp->GetMinSize(), wxSize(600, 80));
    EXPECT_EQ(frame->m_lboxLog->GetMinSize(), wxSize(500, 50));
    for (wxTextCtrl* box : {frame->m_waveNameCtrl, frame->m_searchTextCtrl}) {
        EXPECT_GE(box->GetMinSize().x, 160);
        EXPECT_GE(box->GetMinSize().y, 20);
    }
}

TEST_F(MyFrameStartup, ChildrenAreCreatedInTabOrder)
{
    std::vector<wxWindow*> expected;
    const wxWindowList& children = frame->m_panel->GetChildren();
    auto button = [&](int id) { return frame->m_panel->FindWindow(id); };
    // A nullptr marks a position where a static box is expected instead of a named control.
    std::vector<wxWindow*> order = {nullptr, // the main panel's static box
                                    button(5020),
                                    frame->m_memopostext,
                                    button(5043),
                                    frame->m_seqOrRandChoice,
                                    frame->m_waveNameCtrl,
                                    button(5018),
                                    button(5048),
                                    button(5045),
                                    frame->m_searchTextCtrl,
                                    button(5046),
                                    frame->m_postext,
                                    frame->m_decttext,
                                    FrameProbe::GradedView(*frame),
                                    frame->m_hearingOrDictChoice,
                                    button(5031),
                                    button(5121),
                                    button(5028),
                                    button(5029),
                                    button(5030),
                                    button(5059),
                                    button(5061),
                                    nullptr, // the log panel's static box
                                    frame->m_lboxLog,
                                    frame->m_canvasPanelUp,
                                    frame->m_canvasPanel};
    // An exact count, so no extra child may appear anywhere.
    ASSERT_EQ(children.size(), order.size());
    size_t i = 0;
    // Children are listed in creation order, which wx uses as the default tab order.
    for (wxWindow* child : children) {
        if (order[i] == nullptr) {
            auto* box = dynamic_cast<wxStaticBox*>(child);
            ASSERT_NE(box, nullptr) << "position " << i;
            // Index 0 must be the main panel's box, and the other null slot the log panel's box.
            EXPECT_EQ(box->GetLabel(), U8(i == 0 ? "&メインパネル" : "&ログパネル"));
        } else {
            EXPECT_EQ(child, order[i]) << "position " << i;
        }
        ++i;
    }
}

TEST_F(MyFrameStartup, ExtraHeightGoesToTheLowerCanvasOnly)
{
    const wxSize minSize = frame->GetMinSize();
    EXPECT_GE(frame->GetClientSize().x, 600);
    EXPECT_GE(frame->GetClientSize().y, 500);
    const int upperHeight = frame->m_canvasPanelUp->GetSize().y;
    const int lowerHeight = frame->m_canvasPanel->GetSize().y;
    // Heights are recorded at the default size, to compare after the resize.
    const int textHeight = frame->m_decttext->GetSize().y;

    frame->SetSize(minSize.x + 300, minSize.y + 200);
    // Waits because the window manager may apply the new size later.
    ASSERT_TRUE(PumpUntil(
        [&] { return frame->GetSize() == wxSize(minSize.x + 300, minSize.y + 200); }, 2000));
    PumpEvents(50);
    EXPECT_EQ(frame->m_canvasPanelUp->GetSize().y, upperHeight);
    EXPECT_EQ(frame->m_decttext->GetSize().y, textHeight);
    // All 200 extra pixels of height must go to the lower canvas, none to the upper canvas or the
    // text box.
    EXPECT_EQ(frame->m_canvasPanel->GetSize().y, lowerHeight + 200);
    // The upper canvas spans the panel's full client width.
    EXPECT_EQ(frame->m_canvasPanelUp->GetSize().x, frame->m_panel->GetClientSize().x);

    // Asks for far less than the minimum. The frame must stay at or above its minimum size.
    frame->SetSize(200, 150);
    PumpEvents(100);
    EXPECT_GE(frame->GetSize().x, minSize.x);
    EXPECT_GE(frame->GetSize().y, minSize.y);
}

TEST_F(MyFrameStartup, QuitClosesTheFrameAtOnce)
{
    wxCommandEvent quit(wxEVT_MENU, wxID_EXIT);
    frame->GetEventHandler()->ProcessEvent(quit);
    // The frame must be destroyed within the limit, with no confirmation step holding it open.
    ASSERT_TRUE(PumpUntil([&] { return frame.get() == nullptr; }, 2000));
}
