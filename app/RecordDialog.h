#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "HistoryStore.h"

class Fsrs;
class HistoryRecorder;
class wxButton;
class wxListCtrl;
class wxSizer;
class wxListEvent;

// "記録": the lessons of the current folder that have graded attempts, with
// their number, last and best score and last date. Clicking a column heading
// sorts by it (numbers lowest first, so one click on 最高 puts the weakest
// lesson on top; a second click reverses). Double-clicking a lesson ends the
// dialog with wxID_OK and ChosenLesson() naming it. "CSV に書き出す" writes
// the folder's attempts to a file the learner chooses. 次の復習 shows when
// each lesson is due for review (LoadDueDates), and "Anki に書き出す…" hands
// the chosen lessons (all listed ones when none is chosen) to the frame's
// export, when it gives one.
//
// The list is virtual: it asks for the text of the rows it shows, so a
// record of any size opens at once. The rows come either all at once or,
// read off the window's thread, a page at a time (AddLessons), while a busy
// cue says the record is being read.
class RecordDialog : public wxDialog
{
public:
    enum Column {
        NameColumn,
        AttemptsColumn,
        LastColumn,
        BestColumn,
        DateColumn,
        DueColumn,
        ColumnCount
    };
    // Writes the folder's attempts to the path the learner chose (off the
    // window's thread; it logs what happened).
    using Exporter = std::function<void(const wxString& path)>;
    // Exports the lessons named (file names without extension) to Anki.
    using LessonsExporter = std::function<void(const std::vector<std::string>& lessons)>;

    // The lessons and attempts given whole.
    RecordDialog(wxWindow* parent, std::vector<LessonRecord> lessons,
                 std::vector<Attempt> attempts);
    // No lesson yet, the busy cue on: pages come through AddLessons.
    RecordDialog(wxWindow* parent, Exporter exporter);

    ~RecordDialog() override;

    // Fills the dialog from the record `recorder` keeps: the lessons of
    // `kind` in `folder`, read a page at a time on the recorder's thread and
    // handed to the window's thread through `owner`, which must outlive the
    // recorder's thread. Pages that come after the dialog has gone are
    // dropped, and no more are read. A record that cannot be read is logged
    // and closes the dialog.
    void LoadPages(HistoryRecorder& recorder, wxEvtHandler& owner, const std::string& folder,
                   const std::string& kind, int pageSize = 500);
    // The exporter that writes `folder`'s attempts on the recorder's thread
    // and logs the outcome through `owner` (as LoadPages).
    static Exporter RecordExporter(HistoryRecorder& recorder, wxEvtHandler& owner,
                                   const std::string& folder);

    // Fills 次の復習 from every review attempt of `folder` replayed with
    // `scheduler`, read on the recorder's thread after the pages.
    void LoadDueDates(HistoryRecorder& recorder, wxEvtHandler& owner, const std::string& folder,
                      const Fsrs& scheduler);
    // Lesson name -> due day ("YYYY-MM-DD"); lessons without one show nothing.
    void SetDueDates(std::map<std::string, std::string> due);
    // Shows "Anki に書き出す…", which calls `exporter`.
    void SetLessonsExporter(LessonsExporter exporter);
    // The lessons chosen in the list; every listed lesson when none is.
    std::vector<std::string> ChosenLessons() const;

    // Adds a page of lessons in the current order; `last` ends the busy cue.
    void AddLessons(std::vector<LessonRecord> page, bool last);
    bool IsLoading() const { return m_loading; }

    void SortBy(Column column);
    // The lesson shown in row `row` (after sorting).
    wxString LessonAt(int row) const;
    wxString ChosenLesson() const { return m_chosen; }
    // Writes the attempts as CSV to `path`, replacing it whole or not at all;
    // logs what happened.
    bool ExportCsv(const wxString& path) const;

    wxListCtrl* List() const { return m_list; }
    // The text of a cell, as the list shows it.
    wxString CellText(long row, long column) const;

private:
    void Build();
    void Sort();
    void Fill();
    void OnColumnClick(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnExport(wxCommandEvent& event);
    void OnExportAnki(wxCommandEvent& event);
    std::string DueOf(const LessonRecord& lesson) const;

    std::vector<LessonRecord> m_lessons;
    std::vector<Attempt> m_attempts;
    Exporter m_exporter;
    wxListCtrl* m_list = nullptr;
    wxButton* m_exportButton = nullptr;
    wxButton* m_ankiButton = nullptr;
    LessonsExporter m_lessonsExporter;
    std::map<std::string, std::string> m_due;
    wxWindow* m_busy = nullptr;
    wxSizer* m_busySizer = nullptr;
    Column m_sortColumn = NameColumn;
    bool m_ascending = true;
    bool m_sorted = false;
    bool m_loading = false;
    wxString m_chosen;
    // Whether the dialog is still there, for pages on their way to it.
    std::shared_ptr<std::atomic<bool>> m_open = std::make_shared<std::atomic<bool>>(true);
};

// A record time (ISO 8601, UTC) as local date and time, "2024-05-01 18:30";
// the text itself when it is not such a time.
wxString LocalDateTime(const std::string& isoUtc);
