// Today's review in the window: the walk through the due lessons of several
// folders, a vanished lesson dropped, the count in the status bar, and a
// folder exported to Anki.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "CommandIds.h"
#include "CurrentLesson.h"
#include "FrameProbe.h"
#include "FrameTestSupport.h"
#include "GuiTest.h"
#include "HistoryStore.h"
#include "LessonFiles.h"
#include "MyApp.h"
#include "MyFrame.h"
#include "SettingsFile.h"

namespace
{

// A real main frame with a practice record and settings of its own, so that
// the lessons due here are the ones this test recorded.
class FrameReview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* kind : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            wxString saved;
            wxGetEnv(kind, &saved);
            m_saved.emplace_back(kind, saved);
            wxSetEnv(kind, m_home.Path(kind));
        }
        m_frame = MyApp::StartMainFrame();
        for (const auto& [kind, value] : m_saved)
            wxSetEnv(kind, value);
    }
    void TearDown() override
    {
        if (m_frame != nullptr)
            m_frame->Destroy();
        PumpEvents(20);
    }

    // An attempt recorded long ago, so that its lesson is due now.
    void Record(const wxString& folder, const char* lesson, const char* at, double score)
    {
        HistoryStore store(wxFileName(m_home.Path("XDG_DATA_HOME/quillaby"), "history.sqlite")
                               .GetFullPath()
                               .utf8_string());
        Attempt attempt;
        attempt.lessonFolder = FolderKey(folder);
        attempt.lessonName = lesson;
        attempt.checkedAt = at;
        attempt.kind = "dictation";
        attempt.score = score;
        ASSERT_TRUE(store.Record(attempt)) << store.TakeProblem();
    }
    bool Send(int id) const
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m_frame);
        return m_frame->ProcessWindowEvent(event);
    }
    bool Opens(const wxString& folder, const char* lesson) const
    {
        return PumpUntil(
            [&] {
                return FrameProbe::Lesson(*m_frame).Name() == lesson &&
                       FolderKey(m_frame->m_lessonFolder) == FolderKey(folder);
            },
            5000);
    }
    int Logged(const wxString& part) const
    {
        const std::vector<wxString> lines = LogTexts(*m_frame);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const wxString& l) { return l.Contains(part); }));
    }
    wxString Count() const { return FrameProbe::Status(*m_frame).Get(StatusSegments::Review); }

    LessonFiles m_home;
    std::vector<std::pair<wxString, wxString>> m_saved;
    MyFrame* m_frame = nullptr;
};

TEST_F(FrameReview, WalksTheDueLessonsOfEveryFolderAndDropsAVanishedOne)
{
    LessonFiles first;
    LessonFiles second;
    first.AddUtf8Lesson("a", "Good morning.", U8("おはよう。"));
    second.AddUtf8Lesson("b", "Good night.", U8("おやすみ。"));
    Record(first.Folder(), "a", "2020-01-01T03:00:00.000Z", 40);
    Record(second.Folder(), "b", "2020-01-02T03:00:00.000Z", 40);
    Record(second.Folder(), "gone", "2020-01-03T03:00:00.000Z", 40);

    Send(ID_TODAYS_REVIEW);
    ASSERT_TRUE(Opens(first.Folder(), "a"));
    EXPECT_EQ(Count(), U8("復習 3 件"));
    EXPECT_EQ(Logged(U8("（ファイルなし）")), 1);

    Send(ID_NEXT_REVIEW);
    ASSERT_TRUE(Opens(second.Folder(), "b"));
    Send(ID_NEXT_REVIEW); // the vanished lesson is told, not opened
    EXPECT_EQ(Logged(U8("のファイルが見つかりません")), 1);
    EXPECT_EQ(FrameProbe::Lesson(*m_frame).Name(), "b");

    Send(ID_DROP_REVIEW);
    EXPECT_EQ(Logged(U8("今日の復習はこれで終わりです。")), 1);
    EXPECT_TRUE(PumpUntil([&] { return Count() == U8("復習 2 件"); }, 5000)) << Count();
    SettingsFile settings(
        wxFileName(m_home.Path("XDG_CONFIG_HOME/quillaby"), "settings.ini").GetFullPath());
    EXPECT_TRUE(settings.ReadString(SettingsFile::kReviewDroppedKey, "").Contains("\tgone"));

    // The dropped lesson stays out of the next walk; a lesson whose files
    // are there cannot be dropped.
    Send(ID_TODAYS_REVIEW);
    ASSERT_TRUE(PumpUntil([&] { return Logged(U8("今日の復習は 2 件です")) == 1; }, 5000));
    ASSERT_TRUE(Opens(first.Folder(), "a"));
    Send(ID_DROP_REVIEW);
    EXPECT_EQ(Logged(U8("復習から外せるのは")), 1);
    EXPECT_EQ(Logged(U8("を復習から外しました")), 1);
}

TEST_F(FrameReview, NothingDueSaysSoAndTheStatusBarStaysQuiet)
{
    Send(ID_TODAYS_REVIEW);
    EXPECT_TRUE(
        PumpUntil([&] { return Logged(U8("今日復習するレッスンはありません。")) == 1; }, 5000));
    EXPECT_EQ(Count(), "");
}

TEST_F(FrameReview, ExportsTheFolderToAnkiOffTheWindowsThread)
{
    Send(ID_EXPORT_ANKI); // no folder yet
    EXPECT_EQ(Logged(U8("フォルダを選ぶと")), 1);

    LessonFiles lessons;
    lessons.AddUtf8Lesson("one", "Good morning.", U8("おはよう。"));
    lessons.AddUtf8Lesson("two", "Good night.", U8("おやすみ。"));
    lessons.Write("text only.ScrTrn", "No sound.\n");
    const wxString out = m_home.Path("deck.apkg");
    ASSERT_TRUE(FrameProbe::ExportLessonsToAnki(*m_frame, lessons.Folder(), out));
    EXPECT_FALSE(FrameProbe::ExportLessonsToAnki(*m_frame, lessons.Folder(), out)); // one at a time
    ASSERT_TRUE(PumpUntil([&] { return Logged(U8("に書き出しました")) == 1; }, 10000));
    EXPECT_EQ(Logged(U8("2 件のレッスン")), 1);
    EXPECT_TRUE(wxFileExists(out));
    EXPECT_FALSE(FrameProbe::IsAnkiExportRunning(*m_frame));

    // A destination that cannot be written is told, and nothing is left there.
    const wxString bad = m_home.Path("no such folder/deck.apkg");
    ASSERT_TRUE(FrameProbe::ExportLessonsToAnki(*m_frame, lessons.Folder(), bad));
    ASSERT_TRUE(PumpUntil([&] { return Logged(U8("書き出せませんでした")) == 1; }, 10000));
    EXPECT_FALSE(wxFileExists(bad));
}

} // namespace
