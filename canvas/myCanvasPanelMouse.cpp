// Mouse handling of the canvas: the playback range on the upper canvas, the
// popup menus on both, and the popup commands.
#include <algorithm>
#include <cstdlib>

#include <wx/log.h>

#include "CanvasMenus.h"
#include "IProcMemoListener.h"
#include "myCanvasPanel.h"

namespace
{

void LogText(const char* utf8)
{
    wxLogMessage("%s", wxString::FromUTF8(utf8));
}

constexpr const char* kSizeChanged = "画面サイズが変更されています。再描画を行ってください。";
constexpr const char* kRangeStart = "再生位置の設定を開始します。";
constexpr const char* kRangeEnd = "再生位置の設定を終了します。";
constexpr const char* kRangeReset = "再生幅が小さいため、再生位置の初期化と判断しました。";
constexpr const char* kRangeSet = "再生位置を設定しました。";

// Moves of at most this many pixels from the press are not yet a drag.
constexpr int kDragThreshold = 2;

} // namespace

void myCanvasPanel::OnMouseEvent(wxMouseEvent& event)
{
    if (!m_mouseEnabled)
        return;
    if (m_memoMode == 0) {
        if (m_waveEmpty == 1 || m_displayMode != 0)
            return;
        HandleRangeSetting(event);
    } else if (m_memoMode == 1) {
        HandleDisplayCanvas(event);
    }
}

// The size check of the mouse handling: a canvas whose picture no longer
// matches its window asks for a redraw instead of acting.
bool myCanvasPanel::RefuseIfSizeChanged()
{
    if (!IsSizeChanged())
        return false;
    LogText(kSizeChanged);
    return true;
}

void myCanvasPanel::HandleDisplayCanvas(wxMouseEvent& event)
{
    if (m_displayMode != 1 && m_displayMode != 2)
        return;
    if (event.RightDown()) {
        if (IsSizeChanged())
            LogText(kSizeChanged);
        ShowPopupMenu(event.GetPosition());
    } else if (event.LeftDown() && m_displayMode == 2) {
        RefuseIfSizeChanged();
    }
}

void myCanvasPanel::HandleRangeSetting(wxMouseEvent& event)
{
    const wxPoint point = event.GetPosition();
    if (event.LeftDown()) {
        if (!RefuseIfSizeChanged())
            StartRangeSetting(point);
    } else if (event.Dragging() && m_dragState != 0) {
        if (RefuseIfSizeChanged())
            return;
        if (m_dragState == 1 && (std::abs(point.x - m_pressPoint.x) > kDragThreshold ||
                                 std::abs(point.y - m_pressPoint.y) > kDragThreshold))
            m_dragState = 2;
    } else if (event.LeftUp() && m_dragState != 0) {
        if (!RefuseIfSizeChanged())
            FinishRangeSetting(point);
    } else if (event.RightDown()) {
        ShowPopupMenu(point);
    }
}

void myCanvasPanel::StartRangeSetting(const wxPoint& point)
{
    m_pressPoint = point;
    LogText(kRangeStart);
    m_dragState = 1;
    NotifyStop();
}

void myCanvasPanel::FinishRangeSetting(const wxPoint& point)
{
    m_releasePoint = point;
    LogText(kRangeEnd);
    const int width = GetSize().x;
    const int left = std::max(std::min(m_pressPoint.x, point.x) - 2, 0);
    const int right = std::min(std::max(m_pressPoint.x, point.x) - 2, width - 2);
    // A release left of the window (the pointer stays with the canvas while
    // the button is down) can put the right end before the left one; that is
    // taken as a click too. Equal ends, as from a drag from x = 0 to x = 2,
    // are an empty range at that column.
    const bool hasPlot = width > 4;
    if (std::abs(point.x - m_pressPoint.x) <= 1 || (hasPlot && right < left)) {
        m_playStart = 0;
        m_playLength = m_waveCount;
        RestoreRangeShading();
        Refresh(true);
        Update();
        LogText(kRangeReset);
    } else {
        SetPlaybackRange(left, right);
    }
    NotifyStop();
    m_dragState = 0;
}

// Sets the range from plot columns left .. right and shades them. Whole
// samples per column can put the end past the last sample, so the range is
// limited to the waveform. Without plot columns the range stays as it was.
void myCanvasPanel::SetPlaybackRange(int left, int right)
{
    const int plotWidth = GetSize().x - 4;
    if (plotWidth <= 0)
        return;
    const long long perColumn = m_waveCount / plotWidth;
    const long long count = std::max(m_waveCount, 0);
    const long long start = std::min(left * perColumn, count);
    m_playStart = static_cast<int>(start);
    m_playLength = static_cast<int>(std::min((right - left) * perColumn, count - start));
    // An empty range shades nothing, and the earlier range's shading goes.
    if (right > left)
        ShadeColumns(left + 2, right - left);
    else
        RestoreRangeShading();
    Refresh(true);
    Update();
    LogText(kRangeSet);
}

std::unique_ptr<wxMenu> myCanvasPanel::MakePopupMenu() const
{
    return BuildCanvasMenu(m_memoMode, m_displayMode, IsSizeChanged());
}

void myCanvasPanel::ShowPopupMenu(const wxPoint& point)
{
    m_popupPoint = point;
    const std::unique_ptr<wxMenu> menu = MakePopupMenu();
    PopupMenu(menu.get(), point);
}

void myCanvasPanel::NotifyStop()
{
    Forward(&IProcMemoListener::ProcStop);
}

void myCanvasPanel::Forward(void (IProcMemoListener::*operation)())
{
    if (m_memoListener != nullptr)
        (m_memoListener->*operation)();
}

// The popup commands only pass the request on to the listener.
void myCanvasPanel::OnPopupPlay(wxCommandEvent&)
{
    Forward(&IProcMemoListener::ProcPlay);
}
void myCanvasPanel::OnPopupStop(wxCommandEvent&)
{
    Forward(&IProcMemoListener::ProcStop);
}
void myCanvasPanel::OnPopupRedraw(wxCommandEvent&)
{
    Forward(&IProcMemoListener::ProcRedraw);
}
void myCanvasPanel::OnPopupStartTimeFreq(wxCommandEvent&)
{
    Forward(&IProcMemoListener::ProcStartTimeFreq);
}
void myCanvasPanel::OnPopupShowScript(wxCommandEvent&)
{
    Forward(&IProcMemoListener::ProcShowScript);
}
void myCanvasPanel::OnPopupShowTranslation(wxCommandEvent&)
{
    Forward(&IProcMemoListener::ProcShowTranslation);
}
void myCanvasPanel::OnPopupHideScript(wxCommandEvent&)
{
    Forward(&IProcMemoListener::ProcHideScript);
}
void myCanvasPanel::OnPopupDictationCheck(wxCommandEvent&)
{
    Forward(&IProcMemoListener::ProcDictationCheck);
}
