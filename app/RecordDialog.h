#pragma once

#include <vector>

#include <wx/dialog.h>

#include "HistoryStore.h"

class wxListCtrl;
class wxListEvent;

// "記録": the lessons of the current folder that have graded attempts, with
// their number, last and best score and last date. Clicking a column heading
// sorts by it (numbers lowest first, so one click on 最高 puts the weakest
// lesson on top; a second click reverses). Double-clicking a lesson ends the
// dialog with wxID_OK and ChosenLesson() naming it. "CSV に書き出す" writes
// the folder's attempts to a file the learner chooses.
class RecordDialog : public wxDialog
{
public:
    enum Column { NameColumn, AttemptsColumn, LastColumn, BestColumn, DateColumn, ColumnCount };

    RecordDialog(wxWindow* parent, std::vector<LessonRecord> lessons,
                 std::vector<Attempt> attempts);

    void SortBy(Column column);
    // The lesson shown in row `row` (after sorting).
    wxString LessonAt(int row) const;
    wxString ChosenLesson() const { return m_chosen; }
    // Writes the attempts as CSV to `path`, replacing it whole or not at all;
    // logs what happened.
    bool ExportCsv(const wxString& path) const;

    wxListCtrl* List() const { return m_list; }

private:
    void Fill();
    void OnColumnClick(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnExport(wxCommandEvent& event);

    std::vector<LessonRecord> m_lessons;
    std::vector<Attempt> m_attempts;
    wxListCtrl* m_list = nullptr;
    Column m_sortColumn = NameColumn;
    bool m_ascending = true;
    bool m_sorted = false;
    wxString m_chosen;
};

// A record time (ISO 8601, UTC) as local date and time, "2024-05-01 18:30";
// the text itself when it is not such a time.
wxString LocalDateTime(const std::string& isoUtc);
