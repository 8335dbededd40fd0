/*
 * Tests the lessons record dialog. A fixture builds the dialog from three lesson rows and one
 * attempt, and each test drives its list through synthetic column-click and activation events, the
 * due-date and exporter setters, CSV export, and paged loading from a HistoryRecorder over a
 * SQLite store. Paged loading is asynchronous, so those tests pump the event loop until IsLoading
 * turns false before reading the list. The list is always read back through List(), row by row.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/log.h>

#include "AttemptsCsv.h"
#include "CapturedLog.h"
#include "GuiTest.h"
#include "HistoryRecorder.h"
#include "LessonFiles.h"
#include "RecordDialog.h"

namespace
{

// Builds one summary row; the date is an ISO UTC time in the form the record stores.
LessonRecord Lesson(const char* name, int attempts, double last, double best, const char* date)
{
    LessonRecord record;
    record.lessonName = name;
    record.attempts = attempts;
    record.lastScore = last;
    record.bestScore = best;
    record.lastCheckedAt = date;
    return record;
}

// The typed text holds a comma and double quotes, so the CSV export must quote and escape it to
// match AttemptsCsv.
std::vector<Attempt> OneAttempt()
{
    Attempt attempt;
    attempt.lessonFolder = "/lessons";
    attempt.lessonName = "x";
    attempt.checkedAt = "2024-05-01T09:00:00.000Z";
    attempt.kind = "dictation";
    attempt.score = 70;
    attempt.typed = "a, \"quoted\" text";
    attempt.detail = "{}";
    return {attempt};
}

// The rows are passed as lesson10, lesson2, lesson9, and the first check expects lesson2, lesson9,
// lesson10. The dialog must therefore order names by their number, not byte by byte, which would
// put "lesson10" before "lesson2".
class RecordDialogTest : public ::testing::Test
{
protected:
    // The dialog is a window, so it is released with Destroy instead of delete.
    ~RecordDialogTest() override { m_dialog->Destroy(); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (int row = 0; row < m_dialog->List()->GetItemCount(); ++row)
            names.push_back(m_dialog->List()->GetItemText(row).utf8_string());
        return names;
    }

    // Members initialize in declaration order, so m_attempts is built before m_dialog's
    // initializer passes it to the constructor.
    const std::vector<Attempt> m_attempts = OneAttempt();
    RecordDialog* m_dialog =
        new RecordDialog(nullptr,
                         {Lesson("lesson10", 3, 70, 90, "2024-05-03T09:00:00.000Z"),
                          Lesson("lesson2", 1, 40, 40, "2024-05-01T09:00:00.000Z"),
                          Lesson("lesson9", 2, 95, 100, "2024-05-02T09:00:00.000Z")},
                         m_attempts);
};

// A new column sorts ascending and a second click on the same column reverses it. For example,
// Best ascends as 40, 90, 100 (lesson2, lesson10, lesson9), so the weakest lesson comes first, and
// the next click flips that. Name follows Date, so its first click ascends again.
TEST_F(RecordDialogTest, ColumnsSortAndTheWeakestLessonIsOneClickAway)
{
    EXPECT_EQ(Names(), (std::vector<std::string>{"lesson2", "lesson9", "lesson10"}));
    const struct {
        RecordDialog::Column column;
        std::vector<std::string> names;
    } clicks[] = {
        {RecordDialog::BestColumn, {"lesson2", "lesson10", "lesson9"}},
        {RecordDialog::BestColumn, {"lesson9", "lesson10", "lesson2"}},
        {RecordDialog::LastColumn, {"lesson2", "lesson10", "lesson9"}},
        {RecordDialog::AttemptsColumn, {"lesson2", "lesson9", "lesson10"}},
        {RecordDialog::DateColumn, {"lesson2", "lesson9", "lesson10"}},
        {RecordDialog::NameColumn, {"lesson2", "lesson9", "lesson10"}},
        {RecordDialog::NameColumn, {"lesson10", "lesson9", "lesson2"}},
    };
    for (const auto& click : clicks) {
        // The click is synthesized and routed through ProcessWindowEvent, the same path a real
        // header click takes.
        wxListEvent event(wxEVT_LIST_COL_CLICK, m_dialog->List()->GetId());
        event.m_col = click.column;
        m_dialog->List()->ProcessWindowEvent(event);
        EXPECT_EQ(Names(), click.names) << click.column;
    }
    // After the last click, row 0 is lesson10. Scores are shown without decimals, and the date is
    // converted to local time.
    const wxListCtrl* list = m_dialog->List();
    EXPECT_EQ(list->GetItemText(0, RecordDialog::AttemptsColumn), "3");
    EXPECT_EQ(list->GetItemText(0, RecordDialog::LastColumn), "70");
    EXPECT_EQ(list->GetItemText(0, RecordDialog::BestColumn), "90");
    // The stored time has ".000" and this one has none; both must convert to the same local text.
    EXPECT_EQ(list->GetItemText(0, RecordDialog::DateColumn),
              LocalDateTime("2024-05-03T09:00:00Z"));
}

// 次の復習: the due days sort earliest first, lessons without one last; the
// chosen lessons go to Anki, or every listed one when none is chosen.
TEST_F(RecordDialogTest, DueDaysSortAndTheChosenLessonsGoToAnki)
{
    // Only two lessons get a due day; lesson2 has none.
    m_dialog->SetDueDates({{"lesson9", "2024-05-04"}, {"lesson10", "2024-05-02"}});
    wxListEvent event(wxEVT_LIST_COL_CLICK, m_dialog->List()->GetId());
    event.m_col = RecordDialog::DueColumn;
    m_dialog->List()->ProcessWindowEvent(event);
    // Ascending by due day: lesson10 (05-02), then lesson9 (05-04), with the lesson without a day
    // last and an empty cell.
    EXPECT_EQ(Names(), (std::vector<std::string>{"lesson10", "lesson9", "lesson2"}));
    EXPECT_EQ(m_dialog->List()->GetItemText(0, RecordDialog::DueColumn), "2024-05-02");
    EXPECT_EQ(m_dialog->List()->GetItemText(2, RecordDialog::DueColumn), "");

    std::vector<std::string> exported;
    m_dialog->SetLessonsExporter(
        [&exported](const std::vector<std::string>& lessons) { exported = lessons; });
    // With no row selected, every listed lesson is chosen, in display order.
    EXPECT_EQ(m_dialog->ChosenLessons(),
              (std::vector<std::string>{"lesson10", "lesson9", "lesson2"}));
    // In the due order rows 1 and 2 are lesson9 and lesson2, so the choice keeps display order
    // too.
    m_dialog->List()->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    m_dialog->List()->SetItemState(2, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    EXPECT_EQ(m_dialog->ChosenLessons(), (std::vector<std::string>{"lesson9", "lesson2"}));
}

TEST_F(RecordDialogTest, DoubleClickChoosesTheLesson)
{
    // One sort by Best ascends to lesson2, lesson10, lesson9, so row 1 is lesson10. CallAfter
    // queues the activation so it runs inside ShowModal's loop, which otherwise would not return.
    m_dialog->SortBy(RecordDialog::BestColumn);
    m_dialog->CallAfter([this] {
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, m_dialog->List()->GetId());
        event.m_itemIndex = 1;
        m_dialog->List()->ProcessWindowEvent(event);
    });
    EXPECT_EQ(m_dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(m_dialog->ChosenLesson(), "lesson10");
}

TEST_F(RecordDialogTest, ExportWritesTheAttemptsOrSaysItCannot)
{
    // CapturedLog gathers the wx log messages. A successful export logs exactly one, and a failed
    // one adds a second that names the path.
    const CapturedLog log;
    LessonFiles folder;
    const wxString path = folder.Path("record.csv");
    EXPECT_TRUE(m_dialog->ExportCsv(path));
    EXPECT_EQ(folder.Read("record.csv"), AttemptsCsv(m_attempts));
    EXPECT_EQ(log.messages.size(), 1u);

    // Nobody, not even root, may write there.
    EXPECT_FALSE(m_dialog->ExportCsv("/proc/self/fdinfo/record.csv"));
    ASSERT_EQ(log.messages.size(), 2u);
    EXPECT_TRUE(log.messages[1].Contains("/proc/self/fdinfo/record.csv"));
}

// A record of `count` lessons named "lesson<i>" in "/lessons", two attempts each.
void MakeRecord(const std::string& path, int count)
{
    // Each lesson i gets scores 30+i and then 20+i, so its last score is 20+i and its best 30+i;
    // for lesson8 that is 28 and 38. A failing ASSERT here returns only from MakeRecord.
    HistoryStore store(path);
    for (int i = 1; i <= count; ++i)
        for (const double score : {30.0 + i, 20.0 + i}) {
            Attempt attempt = OneAttempt()[0];
            attempt.lessonName = "lesson" + std::to_string(i);
            attempt.score = score;
            attempt.checkedAt = IsoUtcNow();
            ASSERT_TRUE(store.Record(attempt));
        }
}

// Eight lessons in pages of 3 arrive as 3, 3 and 2 rows. The busy cue is on right after
// construction, even before LoadPages. Two Best sorts leave the list descending, and that order
// must hold as later pages are added.
TEST(RecordDialogPages, FillTheListInOrderBehindABusyCueAndExportOffTheWindowThread)
{
    const CapturedLog log;
    LessonFiles folder;
    const std::string db = folder.Path("history.sqlite").utf8_string();
    MakeRecord(db, 8);
    wxEvtHandler owner;
    HistoryRecorder recorder(std::make_unique<HistoryStore>(db));
    auto* dialog =
        new RecordDialog(nullptr, RecordDialog::RecordExporter(recorder, owner, "/lessons"));
    EXPECT_TRUE(dialog->IsLoading());
    dialog->SortBy(RecordDialog::BestColumn);
    dialog->SortBy(RecordDialog::BestColumn); // the best first
    dialog->LoadPages(recorder, owner, "/lessons", "dictation", 3);
    ASSERT_TRUE(PumpUntil([&] { return !dialog->IsLoading(); }, 5000));
    std::vector<std::string> names;
    for (int row = 0; row < dialog->List()->GetItemCount(); ++row)
        names.push_back(dialog->List()->GetItemText(row).utf8_string());
    // Pages arrive in the record's order; the list keeps the learner's.
    EXPECT_EQ(names, (std::vector<std::string>{"lesson8", "lesson7", "lesson6", "lesson5",
                                               "lesson4", "lesson3", "lesson2", "lesson1"}));
    EXPECT_EQ(dialog->List()->GetItemText(0, RecordDialog::LastColumn), "28");
    EXPECT_EQ(dialog->List()->GetItemText(0, RecordDialog::BestColumn), "38");

    // The export button is taken to be the one button whose id is not wxID_CANCEL.
    wxButton* exportButton = nullptr;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetId() != wxID_CANCEL)
            exportButton = button;
    ASSERT_TRUE(exportButton && exportButton->IsEnabled());
    const wxString csv = folder.Path("record.csv");
    // The exporter is called directly; it writes on another thread and reports through the log, so
    // the test waits for the message. That message counts the 16 attempts (8 lessons times 2).
    RecordDialog::RecordExporter(recorder, owner, "/lessons")(csv);
    ASSERT_TRUE(PumpUntil([&] { return !log.messages.empty(); }, 5000));
    EXPECT_TRUE(log.messages[0].Contains("16")) << log.messages[0];
    EXPECT_EQ(folder.Read("record.csv"), AttemptsCsv(*HistoryStore(db).Attempts("/lessons")));
    dialog->Destroy();
}

TEST(RecordDialogPages, PagesForADialogAlreadyClosedAreDropped)
{
    LessonFiles folder;
    const std::string db = folder.Path("history.sqlite").utf8_string();
    MakeRecord(db, 5);
    wxEvtHandler owner;
    HistoryRecorder recorder(std::make_unique<HistoryStore>(db));
    {
        // The dialog goes out of scope while its pages are still pending; recorder and owner
        // outlive it.
        RecordDialog dialog(nullptr, RecordDialog::Exporter());
        dialog.LoadPages(recorder, owner, "/lessons", "dictation", 1);
    }
    // Under AddressSanitizer a page reaching the gone dialog would be a finding.
    PumpEvents(300);
    RecordDialog again(nullptr, RecordDialog::Exporter());
    // Five lessons in pages of 2 arrive in three pages and must all be listed.
    again.LoadPages(recorder, owner, "/lessons", "dictation", 2);
    ASSERT_TRUE(PumpUntil([&] { return !again.IsLoading(); }, 5000));
    EXPECT_EQ(again.List()->GetItemCount(), 5);
}

TEST(LocalDateTime, ReadsOnlyRecordTimes)
{
    // Text that is not a record time comes back unchanged. A record time becomes "YYYY-MM-DD
    // hh:mm": 16 characters, with the seconds, fraction and zone dropped, and the hour depends on
    // the local zone.
    EXPECT_EQ(LocalDateTime("not a time"), "not a time");
    EXPECT_EQ(LocalDateTime("2024-05-01T09:30:00.250Z").length(), 16u); // 2024-05-01 hh:mm
}

} // namespace
