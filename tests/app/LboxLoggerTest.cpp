/*
 * Checks the main frame's log list. The frame puts its own logger over whatever wxLog target was
 * active, so these tests watch both the list box and that earlier target. Each test starts a real
 * main frame over a RecordingLog and logs through the usual wxLog macros. It then reads the list's
 * items, which carry an "HH:MM:SS: " stamp before the text. Teardown checks that destroying the
 * frame gives the active target back.
 */
#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

#include <wx/listbox.h>
#include <wx/log.h>

#include "GuiTest.h"
#include "LboxLogger.h"
#include "MyApp.h"
#include "MyFrame.h"

namespace
{

// Stands in for the target that was active before the frame's logger.
class RecordingLog : public wxLog
{
public:
    // Every text the earlier target received, in order; the trace test reads the last one.
    std::vector<wxString> texts;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { texts.push_back(msg); }
};

class LboxLoggerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the frame starts, so the frame's logger finds this as the target it sits on
        // top of.
        wxLog::SetActiveTarget(&previous);
        frame = MyApp::StartMainFrame();
        // Lets the new frame show and settle before the test logs anything.
        PumpEvents(50);
    }
    void TearDown() override
    {
        frame->Destroy();
        PumpEvents(20);
        // Destroying the frame must restore the target its logger replaced.
        EXPECT_EQ(wxLog::GetActiveTarget(), &previous);
        // The fixture member ends with the fixture, so it must not stay the active target for
        // later tests or for shutdown.
        wxLog::SetActiveTarget(nullptr);
    }
    wxString LastLine() const
    {
        const unsigned count = frame->m_lboxLog->GetCount();
        // Gives an empty string when the list holds nothing, so a failed check prints an empty
        // line instead of reading past the end.
        return count ? frame->m_lboxLog->GetString(count - 1) : wxString();
    }
    RecordingLog previous;
    MyFrame* frame = nullptr;
};

// "HH:MM:SS: " then the text.
::testing::AssertionResult IsStampedLine(const wxString& line, const wxString& text)
{
    // Anchored at the start of the line; hours run 00 to 23, minutes and seconds 00 to 59.
    static const std::regex stamp("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d: ");
    const std::string utf8 = line.utf8_string();
    if (!std::regex_search(utf8, stamp))
        return ::testing::AssertionFailure() << "no time stamp: " << utf8;
    // The stamp is 10 characters, so "09:05:07: plain" leaves "plain".
    if (line.Mid(10) != text)
        return ::testing::AssertionFailure() << "text is " << utf8;
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(LboxLoggerTest, EachLevelBecomesOneStampedLineOrNothing)
{
    struct Case {
        void (*log)(const wxString&);
        wxString expected; // empty: nothing reaches the list
    };
    const Case cases[] = {
        {[](const wxString& s) { wxLogMessage("%s", s); }, "plain"},
        {[](const wxString& s) { wxLogError("%s", s); }, "Error: plain"},
        {[](const wxString& s) { wxLogWarning("%s", s); }, "Warning: plain"},
        {[](const wxString& s) { wxLogStatus("%s", s); }, "plain"},
        {[](const wxString& s) { wxLogVerbose("%s", s); }, ""},
        {[](const wxString& s) { wxLogDebug("%s", s); }, ""},
        {[](const wxString& s) { wxLogTrace("quillaby", "%s", s); }, ""},
    };
    // Lets the trace case pass the mask, so its empty expectation shows that the logger drops
    // trace output, not that the mask filtered it.
    wxLog::AddTraceMask("quillaby");
    for (const Case& c : cases) {
        const unsigned before = frame->m_lboxLog->GetCount();
        c.log("plain");
        // Makes any buffered message reach the list before the count is read.
        wxLog::FlushActive();
        if (c.expected.empty()) {
            EXPECT_EQ(frame->m_lboxLog->GetCount(), before);
        } else {
            ASSERT_EQ(frame->m_lboxLog->GetCount(), before + 1);
            EXPECT_TRUE(IsStampedLine(LastLine(), c.expected));
        }
    }
    wxLog::RemoveTraceMask("quillaby");
}

TEST_F(LboxLoggerTest, TraceGoesToThePreviousTargetOnly)
{
    wxLog::AddTraceMask("quillaby");
    wxLogTrace("quillaby", "traced");
    wxLog::RemoveTraceMask("quillaby");
    EXPECT_EQ(frame->m_lboxLog->GetCount(), 0u);
    ASSERT_FALSE(previous.texts.empty());
    EXPECT_TRUE(previous.texts.back().EndsWith("traced"));
}

TEST_F(LboxLoggerTest, AMultiLineMessageIsOneItemAndPercentSignsStay)
{
    // The text is passed as the argument to "%s", so its percent sign is never read as a format.
    wxLogMessage("%s", "first\nsecond 100%");
    ASSERT_EQ(frame->m_lboxLog->GetCount(), 1u);
    EXPECT_TRUE(IsStampedLine(LastLine(), "first\nsecond 100%"));
}

TEST_F(LboxLoggerTest, TheNewestLineIsVisibleAfterManyMessages)
{
    for (int i = 0; i < 500; ++i)
        wxLogMessage("line %d", i);
    PumpEvents(100);
    ASSERT_EQ(frame->m_lboxLog->GetCount(), 500u);
    EXPECT_TRUE(IsStampedLine(LastLine(), "line 499"));
    const int top = frame->m_lboxLog->GetTopItem();
    const int perPage = frame->m_lboxLog->GetCountPerPage();
    // The list cannot scroll past its end, so the newest line ends up at the
    // bottom of the view: the top item is the one a page above it.
    EXPECT_GT(top, 0);
    EXPECT_LE(top, 499);
    // 500 lines overflow a page, hence top above 0; top plus the page size reaching 499 means item
    // 499 lies within the visible rows.
    EXPECT_GE(top + perPage, 499) << "top " << top << ", per page " << perPage;
}

TEST_F(LboxLoggerTest, AMessageFromAnotherThreadArrivesThroughTheMainThread)
{
    std::thread worker([] { wxLogMessage("from the worker"); });
    worker.join();
    // wxLog holds messages from other threads until the main thread flushes them, so the test
    // pumps events for up to 2 s instead of counting at once.
    ASSERT_TRUE(PumpUntil([&] { return frame->m_lboxLog->GetCount() == 1; }, 2000));
    EXPECT_TRUE(IsStampedLine(LastLine(), "from the worker"));
}
