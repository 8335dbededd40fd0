/*
 * Shows the learner's lesson records in a virtual list sorted by the clicked column, and ends the
 * modal loop with the activated lesson's name. The records are either given whole at construction
 * or arrive page by page from the history thread, which also replays reviews to fill in due days
 * afterwards. Every reply from that thread reaches the dialog through the owner's CallAfter and
 * first checks the shared open flag, which the destructor clears. CSV export writes the dialog's
 * own attempts, or hands the path to an exporter that does the work on the history thread.
 */
#include "RecordDialog.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <wx/activityindicator.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>
#include <wx/wfstream.h>

#include "AttemptsCsv.h"
#include "Fsrs.h"
#include "HistoryRecorder.h"
#include "NaturalOrder.h"
#include "ReviewQueue.h"
#include "WxText.h"

namespace
{

// Each line of `text` as a line of the log.
void LogLines(const std::string& text)
{
    // With only "\n" as delimiter, empty tokens are skipped, so an empty problem text logs
    // nothing; the loaders rely on this when they log every reply's problem.
    wxStringTokenizer lines(U8(text), "\n");
    while (lines.HasMoreTokens())
        wxLogMessage("%s", lines.GetNextToken());
}

wxString Score(double score)
{
    // Rounds to a whole number, e.g. 87.6 shows as "88".
    return wxString::Format("%.0f", score);
}

// Whether `a` comes before `b` when sorting ascending by `column`.
bool Before(const LessonRecord& a, const LessonRecord& b, RecordDialog::Column column)
{
    // Strict less-than, so equal values are left in place by the stable sort; the date column
    // compares the ISO text directly.
    switch (column) {
    case RecordDialog::AttemptsColumn:
        return a.attempts < b.attempts;
    case RecordDialog::LastColumn:
        return a.lastScore < b.lastScore;
    case RecordDialog::BestColumn:
        return a.bestScore < b.bestScore;
    case RecordDialog::DateColumn:
        return a.lastCheckedAt < b.lastCheckedAt;
    case RecordDialog::DueColumn: // sorted by the dialog, which knows the days
    case RecordDialog::NameColumn:
    case RecordDialog::ColumnCount:
        break;
    }
    // Natural order of names, so "Lesson 2" comes before "Lesson 10"; the name and due columns,
    // and ties on due days, end up here.
    return NaturalLess(U8(a.lessonName), U8(b.lessonName));
}

} // namespace

namespace
{

// The dialog's list, asking the dialog for the text of the rows it shows.
class RecordList : public wxListCtrl
{
public:
    // Virtual: the list keeps only a row count and asks CellText for each visible cell, so
    // refreshing after a sort needs no copying of rows.
    explicit RecordList(RecordDialog* dialog)
        : wxListCtrl(dialog, wxID_ANY, wxDefaultPosition, wxSize(520, 300),
                     wxLC_REPORT | wxLC_VIRTUAL),
          m_dialog(dialog)
    {
    }

private:
    wxString OnGetItemText(long item, long column) const override
    {
        return m_dialog->CellText(item, column);
    }

    RecordDialog* m_dialog;
};

} // namespace

// Everything is given up front: nothing loads, and export writes m_attempts, so it is offered only
// when there are any.
RecordDialog::RecordDialog(wxWindow* parent, std::vector<LessonRecord> lessons,
                           std::vector<Attempt> attempts)
    : wxDialog(parent, wxID_ANY, U8("記録"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_lessons(std::move(lessons)), m_attempts(std::move(attempts))
{
    Build();
    m_exportButton->Enable(!m_attempts.empty());
}

// m_loading is set before Build so the busy row is shown and the spinner started; export waits
// until AddLessons receives the last page.
RecordDialog::RecordDialog(wxWindow* parent, Exporter exporter)
    : wxDialog(parent, wxID_ANY, U8("記録"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_exporter(std::move(exporter)), m_loading(true)
{
    Build();
    m_exportButton->Disable(); // until every lesson is in
}

void RecordDialog::Build()
{
    m_list = new RecordList(this);
    // Row i is column number i everywhere else (CellText, OnColumnClick, sorting), so this order
    // must follow the Column enum.
    const struct {
        const char* label;
        int width;
        wxListColumnFormat format;
    } columns[ColumnCount] = {
        {"レッスン", 180, wxLIST_FORMAT_LEFT}, {"回数", 60, wxLIST_FORMAT_RIGHT},
        {"最新", 60, wxLIST_FORMAT_RIGHT},     {"最高", 60, wxLIST_FORMAT_RIGHT},
        {"最終日", 140, wxLIST_FORMAT_LEFT},   {"次の復習", 100, wxLIST_FORMAT_LEFT},
    };
    for (int i = 0; i < ColumnCount; ++i)
        m_list->AppendColumn(U8(columns[i].label), columns[i].format, columns[i].width);

    // The busy cue: a spinner and a line, while pages come in.
    m_busySizer = new wxBoxSizer(wxHORIZONTAL);
    auto* spinner = new wxActivityIndicator(this);
    m_busySizer->Add(spinner, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_busySizer->Add(new wxStaticText(this, wxID_ANY, U8("記録を読み込んでいます…")), 0,
                     wxALIGN_CENTER_VERTICAL);
    m_busy = spinner;

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_exportButton = new wxButton(this, wxID_ANY, U8("CSV に書き出す"));
    buttons->Add(m_exportButton, 0, wxRIGHT, 8);
    m_ankiButton = new wxButton(this, wxID_ANY, U8("Anki に書き出す…"));
    m_ankiButton->Hide();
    buttons->Add(m_ankiButton, 0, wxRIGHT, 8);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CANCEL, U8("閉じる")));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_busySizer, 0, wxLEFT | wxRIGHT | wxTOP, 8);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(sizer);
    // The fit measured the busy row; it is hidden afterwards when nothing is loading.
    sizer->Show(m_busySizer, m_loading);
    if (m_loading)
        spinner->Start();
    Layout();

    m_list->Bind(wxEVT_LIST_COL_CLICK, &RecordDialog::OnColumnClick, this);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, &RecordDialog::OnActivated, this);
    m_exportButton->Bind(wxEVT_BUTTON, &RecordDialog::OnExport, this);
    m_ankiButton->Bind(wxEVT_BUTTON, &RecordDialog::OnExportAnki, this);
    // The first sort, by name, which also fills the list and shows the indicator.
    SortBy(NameColumn);
}

// The flag is shared with every queued reply and with the loading loop, which outlive the dialog;
// clearing it makes them drop their results and stops further page requests.
RecordDialog::~RecordDialog()
{
    *m_open = false;
}

void RecordDialog::LoadPages(HistoryRecorder& recorder, wxEvtHandler& owner,
                             const std::string& folder, const std::string& kind, int pageSize)
{
    RecordDialog* dialog = this;
    wxEvtHandler* target = &owner;
    const std::shared_ptr<std::atomic<bool>> open = m_open;
    // Runs on the history thread: each request asks for lessons after the last name seen. With
    // pageSize 50, a page of 50 leads to another request after its last name, a page of 20 is the
    // last, and a full final page is followed by an empty one that then counts as last.
    recorder.Post([dialog, target, open, folder, kind, pageSize](HistoryStore& store) {
        std::string after;
        bool last = false;
        while (!last && *open) {
            std::optional<std::vector<LessonRecord>> page =
                store.LessonsAfter(folder, kind, after, pageSize);
            const std::string problem = store.TakeProblem();
            last = !page || static_cast<int>(page->size()) < pageSize;
            if (page && !page->empty())
                after = page->back().lessonName;
            // The dialog is only ever touched on the window's thread.
            target->CallAfter([dialog, open, page = std::move(page), problem, last]() mutable {
                // Problems are logged even when the dialog has already gone.
                LogLines(problem);
                if (!*open)
                    return;
                if (page) {
                    dialog->AddLessons(std::move(*page), last);
                    return;
                }
                // A page that could not be read ends loading: the generic message appears only
                // when the store gave no text of its own, and the dialog closes if it is modal.
                if (problem.empty())
                    wxLogMessage("%s", U8("練習の記録を読めないので、記録は表示できません。"));
                if (dialog->IsModal())
                    dialog->EndModal(wxID_CANCEL);
            });
        }
    });
}

void RecordDialog::LoadDueDates(HistoryRecorder& recorder, wxEvtHandler& owner,
                                const std::string& folder, const Fsrs& scheduler)
{
    RecordDialog* dialog = this;
    wxEvtHandler* target = &owner;
    const std::shared_ptr<std::atomic<bool>> open = m_open;
    // The scheduler is copied into the job, so the caller's need not outlive it.
    recorder.Post([dialog, target, open, folder, scheduler](HistoryStore& store) {
        if (!*open)
            return;
        const std::optional<std::vector<Attempt>> attempts = store.Attempts(folder);
        store.TakeProblem(); // the pages have said it already
        if (!attempts)
            return;
        // Whether the files are still there does not change the day.
        const ReviewReplay replay = ReplayReviews(
            *attempts, scheduler, [](const std::string&, const std::string&) { return true; });
        // Keyed by lesson name; lessons missing from the replay show an empty due day.
        std::map<std::string, std::string> due;
        for (const LessonReview& lesson : replay.lessons)
            due[lesson.lesson] = DayText(lesson.dueDay);
        target->CallAfter([dialog, open, due = std::move(due)]() mutable {
            if (*open)
                dialog->SetDueDates(std::move(due));
        });
    });
}

// Re-sorted because the due column may be the current sort column.
void RecordDialog::SetDueDates(std::map<std::string, std::string> due)
{
    m_due = std::move(due);
    Sort();
    Fill();
}

std::string RecordDialog::DueOf(const LessonRecord& lesson) const
{
    const auto found = m_due.find(lesson.lessonName);
    return found == m_due.end() ? std::string() : found->second;
}

void RecordDialog::SetLessonsExporter(LessonsExporter exporter)
{
    m_lessonsExporter = std::move(exporter);
    m_ankiButton->Show(static_cast<bool>(m_lessonsExporter));
    Layout();
}

// Selected row numbers index m_lessons directly, since the virtual list shows it in order; with
// nothing selected every lesson is taken.
std::vector<std::string> RecordDialog::ChosenLessons() const
{
    std::vector<std::string> chosen;
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        chosen.push_back(m_lessons[static_cast<size_t>(row)].lessonName);
    if (chosen.empty())
        for (const LessonRecord& lesson : m_lessons)
            chosen.push_back(lesson.lessonName);
    return chosen;
}

void RecordDialog::OnExportAnki(wxCommandEvent&)
{
    if (m_lessonsExporter)
        m_lessonsExporter(ChosenLessons());
}

// The recorder and the owner are kept as pointers and used later, when the closure runs and when
// its job finishes; the count or problem comes back on the owner's thread.
RecordDialog::Exporter RecordDialog::RecordExporter(HistoryRecorder& recorder, wxEvtHandler& owner,
                                                    const std::string& folder)
{
    HistoryRecorder* worker = &recorder;
    wxEvtHandler* target = &owner;
    return [worker, target, folder](const wxString& path) {
        const std::string file = path.utf8_string();
        worker->Post([target, folder, file](HistoryStore& store) {
            std::string problem;
            const std::optional<std::size_t> count =
                ExportAttemptsCsv(store, folder, file, problem);
            target->CallAfter([count, problem, file] {
                if (count)
                    wxLogMessage(U8("練習の記録 %zu 件を %s に書き出しました。"), *count, U8(file));
                else
                    LogLines(problem);
            });
        });
    };
}

// Each page is appended and the whole list re-sorted, so the chosen order holds as pages arrive;
// only the last page ends the busy cue and enables export, and only if an exporter was given.
void RecordDialog::AddLessons(std::vector<LessonRecord> page, bool last)
{
    m_lessons.insert(m_lessons.end(), std::make_move_iterator(page.begin()),
                     std::make_move_iterator(page.end()));
    Sort();
    Fill();
    if (last && m_loading) {
        m_loading = false;
        // m_busy is the spinner made in Build.
        static_cast<wxActivityIndicator*>(m_busy)->Stop();
        GetSizer()->Show(m_busySizer, false);
        Layout();
        m_exportButton->Enable(static_cast<bool>(m_exporter));
    }
}

void RecordDialog::SortBy(Column column)
{
    // Clicking the current column again reverses the direction; another column starts ascending.
    m_ascending = column == m_sortColumn && m_sorted ? !m_ascending : true;
    m_sorted = true;
    m_sortColumn = column;
    Sort();
    Fill();
    m_list->ShowSortIndicator(m_sortColumn, m_ascending);
}

void RecordDialog::Sort()
{
    std::stable_sort(
        m_lessons.begin(), m_lessons.end(), [this](const LessonRecord& a, const LessonRecord& b) {
            // Due days are compared as text; equal days, including two lessons without one, fall
            // through to the name order below.
            if (m_sortColumn == DueColumn) {
                // Earliest due first; lessons without a due day last.
                const std::string x = DueOf(m_ascending ? a : b);
                const std::string y = DueOf(m_ascending ? b : a);
                if (x != y)
                    return !x.empty() && (y.empty() || x < y);
            }
            // Descending swaps the arguments instead of negating the result, so equal rows still
            // count as not-before and keep their order.
            return m_ascending ? Before(a, b, m_sortColumn) : Before(b, a, m_sortColumn);
        });
}

void RecordDialog::Fill()
{
    // Setting the count and refreshing makes the list ask CellText again for the rows it shows.
    m_list->SetItemCount(static_cast<long>(m_lessons.size()));
    m_list->Refresh();
}

wxString RecordDialog::CellText(long row, long column) const
{
    // Rows outside the records give empty text instead of indexing past the end.
    if (row < 0 || static_cast<size_t>(row) >= m_lessons.size())
        return wxString();
    const LessonRecord& lesson = m_lessons[static_cast<size_t>(row)];
    switch (column) {
    case NameColumn:
        return U8(lesson.lessonName);
    case AttemptsColumn:
        return wxString::Format("%d", lesson.attempts);
    case LastColumn:
        return Score(lesson.lastScore);
    case BestColumn:
        return Score(lesson.bestScore);
    case DateColumn:
        return LocalDateTime(lesson.lastCheckedAt);
    case DueColumn:
        return U8(DueOf(lesson));
    default:
        return wxString();
    }
}

wxString RecordDialog::LessonAt(int row) const
{
    if (row < 0 || static_cast<size_t>(row) >= m_lessons.size())
        return wxString();
    return U8(m_lessons[row].lessonName);
}

void RecordDialog::OnColumnClick(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column >= 0 && column < ColumnCount)
        SortBy(static_cast<Column>(column));
}

void RecordDialog::OnActivated(wxListEvent& event)
{
    // An empty name (row out of range) leaves the dialog open.
    m_chosen = LessonAt(static_cast<int>(event.GetIndex()));
    if (!m_chosen.empty())
        EndModal(wxID_OK);
}

void RecordDialog::OnExport(wxCommandEvent&)
{
    wxFileDialog dialog(this, U8("記録を CSV に書き出す"), wxString(), "quillaby-record.csv",
                        "CSV (*.csv)|*.csv", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // An exporter is set by the loading constructor; otherwise the attempts given at construction
    // are written here.
    if (m_exporter)
        m_exporter(dialog.GetPath());
    else
        ExportCsv(dialog.GetPath());
}

bool RecordDialog::ExportCsv(const wxString& path) const
{
    const std::string csv = AttemptsCsv(m_attempts);
    bool ok = false;
    {
        // wxLogNull silences the stream's own errors for this block only; the temporary file
        // replaces the target only on Commit, so a failed write leaves an existing file as it was.
        wxLogNull quiet; // one message below says what happened
        wxTempFileOutputStream out(path);
        ok = out.IsOk() && out.WriteAll(csv.data(), csv.size()) && out.Commit();
    }
    if (ok)
        wxLogMessage(U8("練習の記録 %zu 件を %s に書き出しました。"), m_attempts.size(), path);
    else
        wxLogMessage(U8("練習の記録を %s に書き出せませんでした。"), path);
    return ok;
}

// Reads the first six fields of an ISO UTC time; text that does not match is shown as it stands.
wxString LocalDateTime(const std::string& isoUtc)
{
    std::tm utc{};
    if (std::sscanf(isoUtc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &utc.tm_year, &utc.tm_mon,
                    &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec) != 6)
        return U8(isoUtc);
    // std::tm counts years from 1900 and months from 0.
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    // timegm reads the fields as UTC and localtime_r converts to local time; the format drops the
    // seconds.
    const std::time_t when = timegm(&utc);
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}
