/*
 * Checks the canvas popup menu at three levels. First, BuildCanvasMenu alone, for each mix of
 * canvas, display mode and changed size. Second, menu command events sent straight to a canvas,
 * each of which must reach the listener as exactly one named call. Third, a real right press on a
 * shown frame, where timers work the modal menu from the keyboard. Items flattens a menu into id
 * and UTF-8 label pairs, so whole menus compare with one EXPECT_EQ.
 */
#include <string>
#include <vector>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include "CanvasFixture.h"
#include "CanvasMenus.h"

namespace
{

struct Item {
    int id;
    std::string label; // UTF-8; empty for a separator
    bool operator==(const Item& o) const { return id == o.id && label == o.label; }
};

std::ostream& operator<<(std::ostream& out, const Item& item)
{
    return out << item.id << " " << item.label;
}

// Separators are stored as wxID_SEPARATOR with an empty label whatever their own id is, so they
// compare equal to kSep.
std::vector<Item> Items(const wxMenu& menu)
{
    std::vector<Item> items;
    for (const wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            items.push_back({wxID_SEPARATOR, ""});
        else
            items.push_back({item->GetId(), item->GetItemLabel().utf8_string()});
    }
    return items;
}

// Expected entries; their ids are the ones PopupCommandsReachTheListener maps to listener calls.
const Item kSep{wxID_SEPARATOR, ""};
const Item kPlay{12, "&再生"};
const Item kStop{13, "&停止"};
const Item kRedraw{14, "&再描画"};
const Item kCheck{29, "書き取り確認"};
const Item kScript{26, "スクリプト表示"};
const Item kTranslation{27, "日本語訳表示"};
const Item kHide{28, "スクリプト非表示"};
const Item kTimeFreq{20, "&時間-周波数表示"};

TEST(CanvasMenuTest, EachCanvasAndModeHasItsItems)
{
    struct Case {
        int memoMode, displayMode;
        bool sizeChanged;
        std::vector<Item> items;
    };
    // memoMode 0 is the upper canvas and 1 the lower one. A changed size replaces the whole menu
    // with the redraw item, in every mode.
    const Case cases[] = {
        {0, 0, false, {kPlay, kStop, kSep, kCheck, kScript, kTranslation, kHide, kSep, kTimeFreq}},
        {1, 1, false, {kPlay, kStop, kSep, kScript, kTranslation, kHide, kSep, kTimeFreq}},
        {1, 2, false, {kPlay, kStop, kSep, kCheck, kScript, kTranslation, kHide}},
        {0, 0, true, {kRedraw}},
        {1, 1, true, {kRedraw}},
        {1, 2, true, {kRedraw}},
    };
    for (const Case& c : cases) {
        const auto menu = BuildCanvasMenu(c.memoMode, c.displayMode, c.sizeChanged);
        EXPECT_EQ(Items(*menu), c.items)
            << "canvas " << c.memoMode << ", mode " << c.displayMode << ", " << c.sizeChanged;
        // No menu item carries help text.
        for (const wxMenuItem* item : menu->GetMenuItems())
            EXPECT_TRUE(item->GetHelp().empty());
    }
}

using CanvasCommandTest = CanvasTest;

TEST_F(CanvasCommandTest, PopupCommandsReachTheListener)
{
    struct Case {
        int id;
        std::string call;
    };
    const Case cases[] = {
        {12, "ProcPlay"},          {13, "ProcStop"},           {14, "ProcRedraw"},
        {20, "ProcStartTimeFreq"}, {26, "ProcShowScript"},     {27, "ProcShowTranslation"},
        {28, "ProcHideScript"},    {29, "ProcDictationCheck"},
    };
    // The canvas is never drawn, which shows the commands reach the listener whatever the canvas
    // shows.
    myCanvasPanel* canvas = MakeCanvas(100, 50);
    for (const Case& c : cases) {
        m_listener.calls.clear();
        wxCommandEvent event(wxEVT_MENU, c.id);
        event.SetEventObject(canvas);
        // ProcessEvent returns true only when some handler took the id.
        EXPECT_TRUE(canvas->GetEventHandler()->ProcessEvent(event)) << c.id;
        EXPECT_EQ(m_listener.calls, std::vector<std::string>{c.call}) << c.id;
    }
}

TEST_F(CanvasCommandTest, CanvasMenuFollowsItsStateAndSize)
{
    const std::vector<double> data(64, -50.0);
    myCanvasPanel* canvas = MakeCanvas(200, 100);
    canvas->m_memoMode = 1;
    canvas->DrawSpectrum(data.data(), 64, 0, 64, -100, 0);
    // DrawSpectrum puts the lower canvas into display mode 1, whose menu ends with the
    // time-frequency entry.
    EXPECT_EQ(Items(*canvas->MakePopupMenu()).back(), kTimeFreq);
    // DrawTimeFrequency switches it to mode 2, whose menu runs from play to the hide entry.
    canvas->DrawTimeFrequency(data.data(), 4, 16, 8000, 512, 0, 4000, -100, 0);
    EXPECT_EQ(Items(*canvas->MakePopupMenu()).front(), kPlay);
    EXPECT_EQ(Items(*canvas->MakePopupMenu()).back(), kHide);
    // Widening by 10 pixels after drawing leaves the picture out of date, so the menu offers only
    // a redraw.
    canvas->SetSize(210, 100);
    EXPECT_EQ(Items(*canvas->MakePopupMenu()), std::vector<Item>{kRedraw});
}

// A right press shows the menu modally; the test chooses its first item with
// the keyboard once the menu is up. Should that miss, Escape keeps closing
// whatever menu is open, so that a failure cannot hang the test.
class RightPressTest : public CanvasTest
{
protected:
    void PressRightAndChooseFirstItem(myCanvasPanel* canvas, wxPoint point)
    {
        // The frame must be shown and settled before a popup menu can open on it.
        m_frame->Show();
        PumpEvents(50);
        wxTimer choose;
        // 700 ms after the press, Down selects the first item and Return chooses it.
        choose.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            wxUIActionSimulator sim;
            sim.Char(WXK_DOWN);
            sim.Char(WXK_RETURN);
        });
        wxTimer giveUp;
        // giveUp repeats every 3 seconds and presses Escape, so a missed choice cannot leave the
        // modal menu loop running.
        giveUp.Bind(wxEVT_TIMER, [](wxTimerEvent&) { wxUIActionSimulator().Char(WXK_ESCAPE); });
        choose.StartOnce(700);
        giveUp.Start(3000);
        // Returns only after the modal menu closes; both timers fire inside its event loop.
        Mouse(canvas, wxEVT_RIGHT_DOWN, point.x, point.y);
        choose.Stop();
        giveUp.Stop();
        PumpEvents(50);
    }
};

TEST_F(RightPressTest, UpperCanvasOpensItsMenuEvenAfterAResize)
{
    myCanvasPanel* canvas = WaveCanvas(300, 80, 1000);
    // After the resize the only menu item is redraw, so choosing the first item must call
    // ProcRedraw.
    canvas->SetSize(320, 80);
    ClearRecords();
    PressRightAndChooseFirstItem(canvas, {40, 30});
    EXPECT_EQ(canvas->m_popupPoint, wxPoint(40, 30));
    // A right press does not start a drag.
    EXPECT_EQ(canvas->m_dragState, 0);
    EXPECT_TRUE(Messages().empty()) << "no size message on the upper canvas";
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"ProcRedraw"});
}

TEST_F(RightPressTest, LowerCanvasLogsTheSizeAndStillOpensItsMenu)
{
    const std::vector<double> data(64, -50.0);
    myCanvasPanel* canvas = MakeCanvas(300, 200);
    canvas->m_memoMode = 1;
    canvas->m_mouseEnabled = true;
    canvas->DrawSpectrum(data.data(), 64, 0, 64, -100, 0);
    // Before any resize the first item is play.
    PressRightAndChooseFirstItem(canvas, {60, 50});
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"ProcPlay"});
    canvas->SetSize(310, 200);
    ClearRecords();
    PressRightAndChooseFirstItem(canvas, {70, 50});
    EXPECT_EQ(canvas->m_popupPoint, wxPoint(70, 50));
    // After the resize the lower canvas logs exactly one message for the right press, unlike the
    // upper canvas, and still opens a menu whose first item is redraw.
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(m_listener.calls, std::vector<std::string>{"ProcRedraw"});
}

} // namespace
