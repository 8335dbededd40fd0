#include "MyFrame.h"

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "CSound.h"
#include "CWavPara.h"
#include "CWorkMemory.h"
#include "CommandIds.h"
#include "ImportRun.h"
#include "LazyStatusBar.h"
#include "LboxLogger.h"
#include "MenuKeys.h"
#include "MenuTable.h"
#include "ProgramInfo.h"
#include "SettingsFile.h"
#include "WxText.h"
#include "myCanvasPanel.h"

#include "sample.xpm"

namespace
{

// Every window the constructor makes is checked at once, naming the member.
template <typename T> T* Checked(T* window, const char* member)
{
    wxASSERT_MSG(window != nullptr, member);
    return window;
}

} // namespace

wxBEGIN_EVENT_TABLE(MyFrame, wxFrame)
    EVT_MENU(ID_QUIT, MyFrame::OnQuit)
    EVT_MENU(ID_ABOUT, MyFrame::OnAbout)
    EVT_BUTTON(ID_PASSED_BUTTON, MyFrame::OnPassed)
    EVT_MENU(ID_PASSED_MENU, MyFrame::OnPassed)
    EVT_BUTTON(ID_FOLDER_BUTTON, MyFrame::OnSelectFolder)
    EVT_MENU(ID_FOLDER_MENU, MyFrame::OnSelectFolder)
    EVT_MENU(ID_IMPORT, MyFrame::OnImport)
    EVT_MENU(ID_SHOW_SCRIPT_MENU, MyFrame::OnShowScript)
    EVT_MENU(ID_SHOW_TRANSLATION_MENU, MyFrame::OnShowTranslation)
    EVT_MENU(ID_HIDE_SCRIPT_MENU, MyFrame::OnHideScript)
    EVT_MENU(ID_CHECK_DICTATION_MENU, MyFrame::OnCheckDictation)
    EVT_MENU(ID_DEV_PAGE_MENU, MyFrame::OnDevPage)
    EVT_BUTTON(ID_SHOW_SCRIPT_BUTTON, MyFrame::OnShowScript)
    EVT_BUTTON(ID_SHOW_TRANSLATION_BUTTON, MyFrame::OnShowTranslation)
    EVT_BUTTON(ID_HIDE_SCRIPT_BUTTON, MyFrame::OnHideScript)
    EVT_BUTTON(ID_CHECK_DICTATION_BUTTON, MyFrame::OnCheckDictation)
    EVT_MENU(ID_PLAY_MENU, MyFrame::OnPlay)
    EVT_MENU(ID_STOP_MENU, MyFrame::OnStop)
    EVT_BUTTON(ID_PREV_LESSON_BUTTON, MyFrame::OnPrevLesson)
    EVT_MENU(ID_PREV_LESSON_MENU, MyFrame::OnPrevLesson)
    EVT_BUTTON(ID_SEARCH_BACKWARD_BUTTON, MyFrame::OnSearchBackward)
    EVT_BUTTON(ID_SEARCH_FORWARD_BUTTON, MyFrame::OnSearchForward)
    EVT_MENU(ID_NEXT_LESSON_MENU, MyFrame::OnNextLesson)
    EVT_BUTTON(ID_NEXT_LESSON_BUTTON, MyFrame::OnNextLesson)
    EVT_BUTTON(ID_PLAY_BUTTON, MyFrame::OnPlay)
    EVT_BUTTON(ID_STOP_BUTTON, MyFrame::OnStop)
    EVT_MENU(ID_ANALYSIS_PROGRESS, MyFrame::OnAnalysisProgress)
    EVT_TIMER(ID_REFRESH_TIMER, MyFrame::OnPlaybackTick)
    EVT_TIMER(ID_REFRESH_TIMER_STREAM_PLAY, MyFrame::OnPlaybackEnd)
wxEND_EVENT_TABLE()

MyFrame::MyFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE)
{
    SetIcon(wxIcon(sample_xpm));

    m_wavePara = std::make_unique<CWavPara>();
    m_workPara = std::make_unique<CWorkMemory>();
    m_refreshTimerStreamPlay = std::make_unique<wxTimer>(this, ID_REFRESH_TIMER_STREAM_PLAY);
    m_refreshTimer = std::make_unique<wxTimer>(this, ID_REFRESH_TIMER);

    m_sizerFrame = Checked(new wxBoxSizer(wxVERTICAL), "m_sizerFrame");
    m_sizerFrame->SetMinSize(600, 500);
    m_panel = Checked(new wxPanel(this, wxID_ANY), "m_panel");

    CreateControls();
    CreateGradingControls();
    m_settings = std::make_unique<SettingsFile>(SettingsFile::DefaultPath());
    const wxString settingsProblem = m_settings->TakeProblem();
    if (!settingsProblem.empty())
        wxLogMessage("%s", settingsProblem);
    CreateMenus();
    CreateStatusLine();
    CreateImport();
    CreateShadowing();
    CreateReview();
    GrowControlsToBestSize();
    AddButtonTooltips();
    // Fitted once the menu bar and the status bar are there, so that they do
    // not eat into the panel's minimum.
    m_sizerFrame->SetSizeHints(this);
    // Once the frame is on screen GTK knows its theme, and with it the room
    // the controls' texts really take.
    CallAfter([this] { RefitControls(); });

    Bind(wxEVT_CLOSE_WINDOW, &MyFrame::OnCloseWindow, this);
    // The menus' keys reach their commands whatever input method the text
    // boxes use.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        if (!SendMenuAccelerator(*this, key))
            key.Skip();
    });
    for (wxChoice* choice : {m_seqOrRandChoice, m_hearingOrDictChoice})
        choice->Bind(wxEVT_CHOICE, &MyFrame::OnChoiceChanged, this);
    // After a button's command the keys typed next go to the dictation box
    // again (unless the command has put the focus somewhere of its own).
    m_panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        event.Skip();
        CallAfter([this] {
            if (!dynamic_cast<wxButton*>(wxWindow::FindFocus()))
                return;
            // Back where the learner left off, without taking the text as a
            // selection the next key would replace.
            const long at = m_decttext->GetInsertionPoint();
            m_decttext->SetFocus();
            m_decttext->SetSelection(at, at);
        });
    });
}

// The sizes given to the buttons and choices are the least they take; GTK's
// theme often needs more for their text, and a control held below its best
// size shows its label clipped or not at all. (A text box is left alone: its
// best size under GTK grows with the minimum it has been given.)
void MyFrame::GrowControlsToBestSize()
{
    for (wxWindow* child : m_panel->GetChildren()) {
        if (dynamic_cast<wxButton*>(child) == nullptr && dynamic_cast<wxChoice*>(child) == nullptr)
            continue;
        child->InvalidateBestSize();
        wxSize least = child->GetMinSize();
        least.IncTo(child->GetBestSize());
        child->SetMinSize(least);
    }
}

void MyFrame::RefitControls()
{
    GrowControlsToBestSize();
    const wxSize least = m_sizerFrame->ComputeFittingWindowSize(this);
    SetMinSize(least);
    wxSize size = GetSize();
    size.IncTo(least);
    if (size != GetSize())
        SetSize(size);
    m_panel->Layout();
}

namespace
{

struct ButtonTip {
    int button;
    int menu; // the menu command whose key is shown; 0 for none
    const char* text;
};

const ButtonTip kButtonTips[] = {
    {ID_FOLDER_BUTTON, ID_FOLDER_MENU, "課題のフォルダを選ぶ"},
    {ID_PREV_LESSON_BUTTON, ID_PREV_LESSON_MENU, "前の課題"},
    {ID_PASSED_BUTTON, ID_PASSED_MENU, "合格 (passed フォルダへ移す)"},
    {ID_NEXT_LESSON_BUTTON, ID_NEXT_LESSON_MENU, "次の課題"},
    {ID_SEARCH_BACKWARD_BUTTON, 0, "スクリプトか訳に検索語を含む課題を前へ探す（大文字と小文字は区別しない）"},
    {ID_SEARCH_FORWARD_BUTTON, 0, "スクリプトか訳に検索語を含む課題を次へ探す（大文字と小文字は区別しない）"},
    {ID_CHECK_DICTATION_BUTTON, ID_CHECK_DICTATION_MENU, "書き取りの確認"},
    {ID_GRADE_BUTTON, ID_GRADE_MENU, "書き取りの採点"},
    {ID_SHOW_SCRIPT_BUTTON, ID_SHOW_SCRIPT_MENU, "スクリプトの表示"},
    {ID_SHOW_TRANSLATION_BUTTON, ID_SHOW_TRANSLATION_MENU, "日本語訳の表示"},
    {ID_HIDE_SCRIPT_BUTTON, ID_HIDE_SCRIPT_MENU, "スクリプトの非表示"},
    {ID_PLAY_BUTTON, ID_PLAY_MENU, "再生"},
    {ID_STOP_BUTTON, ID_STOP_MENU, "停止"},
};

} // namespace

// The keys are read from the menu bar, so a tooltip always names the key
// that really runs the command.
void MyFrame::AddButtonTooltips()
{
    for (const ButtonTip& tip : kButtonTips) {
        wxWindow* button = m_panel->FindWindow(tip.button);
        if (button == nullptr)
            continue;
        wxString text = U8(tip.text);
        const wxMenuItem* item = tip.menu != 0 ? GetMenuBar()->FindItem(tip.menu) : nullptr;
        if (item != nullptr) {
            const std::unique_ptr<wxAcceleratorEntry> key(item->GetAccel());
            if (key)
                text += " (" + key->ToString() + ")";
        }
        button->SetToolTip(text);
    }
}

// Controls are created in tab order; the sizers place them in another order.
void MyFrame::CreateControls()
{
    const long centred = wxTE_CENTRE;
    const long readOnly = wxTE_READONLY | wxTE_CENTRE;

    auto* sizerParaBtn = new wxBoxSizer(wxHORIZONTAL);
    auto* sizerMainPanel = new wxStaticBoxSizer(wxVERTICAL, m_panel, U8("&メインパネル"));
    auto* btnFolder = new wxButton(m_panel, ID_FOLDER_BUTTON, U8("フォルダ"));
    btnFolder->SetMinSize(wxSize(120, 34));
    m_memopostext =
        Checked(new wxTextCtrl(m_panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, readOnly),
                "m_memopostext");
    sizerMainPanel->Add(btnFolder, 0, wxEXPAND);
    sizerMainPanel->Add(m_memopostext, 0, wxEXPAND);

    auto* sizerMoveWave = new wxBoxSizer(wxHORIZONTAL);
    auto* btnLeftWave = new wxButton(m_panel, ID_PREV_LESSON_BUTTON, "|<");
    btnLeftWave->SetMinSize(wxSize(40, 20));
    const wxString orders[] = {U8("整順"), U8("乱順")};
    m_seqOrRandChoice =
        Checked(new wxChoice(m_panel, wxID_ANY, wxDefaultPosition, wxSize(60, 18), 2, orders),
                "m_seqOrRandChoice");
    m_seqOrRandChoice->SetSelection(0);
    m_waveNameCtrl =
        Checked(new wxTextCtrl(m_panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, readOnly),
                "m_waveNameCtrl");
    m_waveNameCtrl->SetMinSize(wxSize(160, 20));
    auto* btnPassed = new wxButton(m_panel, ID_PASSED_BUTTON, U8("合格"));
    btnPassed->SetMinSize(wxSize(60, 20));
    auto* btnRightWave = new wxButton(m_panel, ID_NEXT_LESSON_BUTTON, ">|");
    btnRightWave->SetMinSize(wxSize(40, 20));
    auto* btnLeftSearch = new wxButton(m_panel, ID_SEARCH_BACKWARD_BUTTON, "|<<<<");
    btnLeftSearch->SetMinSize(wxSize(60, 20));
    m_searchTextCtrl =
        Checked(new wxTextCtrl(m_panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, centred),
                "m_searchTextCtrl");
    m_searchTextCtrl->SetMinSize(wxSize(160, 20));
    auto* btnRigthSearch = new wxButton(m_panel, ID_SEARCH_FORWARD_BUTTON, ">>>>|");
    btnRigthSearch->SetMinSize(wxSize(60, 20));
    // The name and search boxes share the width the window gains.
    for (wxWindow* item : std::initializer_list<wxWindow*>{
             btnLeftWave, m_seqOrRandChoice, m_waveNameCtrl, btnPassed, btnRightWave, btnLeftSearch,
             m_searchTextCtrl, btnRigthSearch})
        sizerMoveWave->Add(item, item == m_waveNameCtrl || item == m_searchTextCtrl ? 1 : 0,
                           wxEXPAND);

    m_postext =
        Checked(new wxTextCtrl(m_panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, readOnly),
                "m_postext");
    // Enter in the dictation box starts the graded check.
    m_decttext = Checked(new wxTextCtrl(m_panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                        centred | wxTE_PROCESS_ENTER),
                         "m_decttext");
    m_decttext->SetMaxLength(kDictationMaxLength);
    m_decttext->SetFocus();

    auto* sizerCtrlDectBtns = new wxBoxSizer(wxHORIZONTAL);
    const wxString modes[] = {U8("書き取り"), U8("聴き取り")};
    m_hearingOrDictChoice =
        Checked(new wxChoice(m_panel, wxID_ANY, wxDefaultPosition, wxSize(80, 18), 2, modes),
                "m_hearingOrDictChoice");
    m_hearingOrDictChoice->SetSelection(0);
    sizerCtrlDectBtns->Add(m_hearingOrDictChoice, 0, wxEXPAND);
    struct ButtonDef {
        int id;
        const char* label;
        int minWidth;
    };
    const ButtonDef buttons[] = {
        {ID_CHECK_DICTATION_BUTTON, "書き取りの確認", 100},
        {ID_SHOW_SCRIPT_BUTTON, "スクリプトの表示", 100},
        {ID_SHOW_TRANSLATION_BUTTON, "日本語訳の表示", 100},
        {ID_HIDE_SCRIPT_BUTTON, "スクリプトの非表示", 100},
        {ID_PLAY_BUTTON, "|>", 80},
        {ID_STOP_BUTTON, "||", 80},
    };
    for (const ButtonDef& def : buttons) {
        auto* button = new wxButton(m_panel, def.id, U8(def.label));
        button->SetMinSize(wxSize(def.minWidth, 20));
        sizerCtrlDectBtns->Add(button, 0, wxEXPAND);
    }

    auto* sizerLogPanel = new wxStaticBoxSizer(wxVERTICAL, m_panel, U8("&ログパネル"));
    sizerLogPanel->SetMinSize(500, 50);
    m_lboxLog = Checked(
        new wxListBox(m_panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE),
        "m_lboxLog");
    m_lboxLog->SetMinSize(wxSize(500, 50));
    sizerLogPanel->Add(m_lboxLog, 1, wxEXPAND);

    wxLog* previous = wxLog::GetActiveTarget();
    m_logTarget = std::make_unique<LboxLogger>(m_lboxLog, previous);
    wxLog::SetActiveTarget(m_logTarget.get());

    m_canvasPanelUp = Checked(new myCanvasPanel(m_panel, this), "m_canvasPanelUp");
    m_canvasPanelUp->SetMinSize(wxSize(600, 80));
    m_canvasPanel = Checked(new myCanvasPanel(m_panel, this), "m_canvasPanel");

    sizerParaBtn->Add(sizerMainPanel, 0, 0);
    sizerParaBtn->Add(sizerLogPanel, 1, wxEXPAND);
    m_sizerFrame->Add(sizerParaBtn, 0, wxEXPAND);
    m_sizerFrame->Add(sizerMoveWave, 0, wxEXPAND);
    m_sizerFrame->Add(m_canvasPanelUp, 0, wxEXPAND);
    m_sizerFrame->Add(m_postext, 0, wxEXPAND);
    m_sizerFrame->Add(sizerCtrlDectBtns, 0, wxEXPAND);
    m_sizerFrame->Add(m_decttext, 0, wxEXPAND);
    m_sizerFrame->Add(m_canvasPanel, 1, wxEXPAND);
    m_sizerFrame->Layout();
    m_panel->SetSizer(m_sizerFrame);
}

void MyFrame::CreateMenus()
{
    auto* menuBar = new wxMenuBar;
    menuBar->Append(MakeMenu({{ID_FOLDER_MENU, "&フォルダ", "Alt-R", "folder"},
                              {ID_IMPORT, "取り込み…", "", "Import a recording"},
                              {ID_EXPORT_ANKI, "Anki に書き出す…", "",
                               "このフォルダのレッスンを Anki のデッキ (.apkg) に書き出す"},
                              {ID_QUIT, "&終了", "Alt-X", "Quit this program"}}),
                    U8("&ファイル"));
    menuBar->Append(
        MakeMenu({{ID_PASSED_MENU, "&合格", "F4", "Passed"},
                  {ID_CHECK_DICTATION_MENU, "&書き取りを確認", "F5", "Check Dict Result"},
                  {ID_SHOW_SCRIPT_MENU, "&スクリプトを表示", "F6", "Show Script"},
                  {ID_SHOW_TRANSLATION_MENU, "&訳を表示", "F7", "Show TransScript"},
                  {ID_HIDE_SCRIPT_MENU, "&スクリプトを非表示", "F8", "Hide Script"},
                  {ID_PLAY_MENU, "&再生", "F9", "Play sound"},
                  {ID_STOP_MENU, "&停止", "F10", "Stop sound"},
                  {ID_PREV_LESSON_MENU, "&|<", "F11", "|<"},
                  {ID_NEXT_LESSON_MENU, "&>|", "F12", ">|"}}),
        U8("&メモ"));
    menuBar->Append(MakeMenu({{ID_DEV_PAGE_MENU, "開発者頁の表示", "", "Show dev page"},
                              {ID_ABOUT, "& Quillaby について...", "", "Show about dialog"}}),
                    U8("&ヘルプ"));
    menuBar->Append(CreatePracticeMenu(), U8("&練習"));
    SetMenuBar(menuBar);
}

void MyFrame::CreateStatusLine()
{
    auto* statusBar = new LazyStatusBar(this, wxSTB_DEFAULT_STYLE | wxFULL_REPAINT_ON_RESIZE);
    statusBar->SetFieldsCount(2);
    SetStatusBar(statusBar);
    const int widths[] = {-1, -1};
    SetStatusWidths(2, widths);
    SetStatusText(ProgramInfo::MakerLine(), 1);
}

MyFrame::~MyFrame()
{
    // A running import stops and removes what it wrote; nothing of it may
    // reach the frame once it is going.
    m_importRun.reset();
    // Attempts being saved and analysed are finished and recorded while the
    // practice record is still there.
    EndShadowingWorker();
    m_refreshTimer->Stop();
    m_refreshTimerStreamPlay->Stop();
    CSound::Stop();
    // Nothing may log into the list box once it is gone.
    wxLog::SetActiveTarget(m_logTarget->GetPrevious());
}
