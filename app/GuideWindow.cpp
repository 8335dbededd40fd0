#include "GuideWindow.h"

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/html/htmlwin.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "WxText.h"

// The HTML view: pages are read here (so that their Japanese wraps), and a
// link goes to a page of the guide, a place in the page or the browser.
class GuideView : public wxHtmlWindow
{
public:
    GuideView(wxWindow* parent, GuideWindow& window) : wxHtmlWindow(parent), m_window(window) {}

    // Reads the page; the view's file system then resolves the page's
    // pictures and links from its folder.
    bool Show(const wxString& path, const wxString& anchor)
    {
        wxString text;
        wxFFile file;
        {
            const wxLogNull quiet; // our own line below says it in Japanese
            if (!file.Open(path, "rb") || !file.ReadAll(&text, wxConvUTF8)) {
                wxLogMessage(U8("使い方ガイドを読めません: %s"), path);
                return false;
            }
        }
        m_FS->ChangePathTo(path);
        SetPage(ForHtmlView(text));
        if (!anchor.empty())
            ScrollToAnchor(anchor);
        return true;
    }

protected:
    void OnLinkClicked(const wxHtmlLinkInfo& link) override
    {
        const wxString href = link.GetHref();
        if (href.StartsWith("#")) {
            ScrollToAnchor(href.Mid(1));
            return;
        }
        if (href.find("://") != wxString::npos || href.StartsWith("mailto:")) {
            bool opened = false;
            {
                const wxLogNull quiet;
                opened = wxLaunchDefaultBrowser(href);
            }
            if (!opened)
                wxLogMessage(U8("ブラウザで開けません: %s"), href);
            return;
        }
        // Another page of the guide, beside the one shown.
        const wxString anchor = href.AfterFirst('#');
        wxFileName target(href.BeforeFirst('#'));
        if (target.MakeAbsolute(wxFileName(m_window.Page()).GetPath()))
            m_window.ShowPage(target.GetFullPath(), anchor);
    }

private:
    GuideWindow& m_window;
};

GuideWindow::GuideWindow(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, U8("使い方"), wxDefaultPosition, wxSize(960, 760),
              wxDEFAULT_FRAME_STYLE, kName)
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    m_view = new GuideView(this, *this);
    // The window's title follows the page's <title>.
    m_view->SetRelatedFrame(this, "%s");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_view, 1, wxEXPAND);
    SetSizer(sizer);
    // Esc closes the guide, as it closes the graded result in the main window.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& key) {
        if (key.GetKeyCode() == WXK_ESCAPE && key.GetModifiers() == wxMOD_NONE)
            Close();
        else
            key.Skip();
    });
}

GuideWindow* GuideWindow::Open(wxWindow* parent, const wxString& path)
{
    if (!wxFileName::FileExists(path)) {
        wxLogMessage(U8("使い方ガイドが見つかりません: %s"), path);
        return nullptr;
    }
    auto* window = new GuideWindow(parent);
    if (!window->ShowPage(path)) {
        window->Destroy();
        return nullptr;
    }
    window->Show();
    return window;
}

bool GuideWindow::ShowPage(const wxString& path, const wxString& anchor)
{
    if (!m_view->Show(path, anchor))
        return false;
    m_page = path;
    return true;
}

wxString ForHtmlView(const wxString& html)
{
    static const wxString kCloses = U8("、。：）」』");
    static const wxString kOpens = U8("（「『");
    wxString out;
    out.reserve(html.length() + html.length() / 8);
    wxString tag; // the tag being read, from its '<'
    bool inTag = false;
    bool inPre = false;
    for (auto it = html.begin(); it != html.end(); ++it) {
        const wxUniChar c = *it;
        if (inTag) {
            out += c;
            tag += c;
            if (c != '>')
                continue;
            inTag = false;
            const wxString lower = tag.Lower();
            if (lower.StartsWith("<pre"))
                inPre = true;
            else if (lower.StartsWith("</pre"))
                inPre = false;
            // The view finds a place only by an <a name>.
            const int id = tag.Find(" id=\"");
            if (id != wxNOT_FOUND) {
                const wxString name = tag.Mid(id + 5).BeforeFirst('"');
                out += "<a name=\"" + name + "\"></a>";
            }
            continue;
        }
        if (c == '<') {
            inTag = true;
            tag = c;
            out += c;
            continue;
        }
        const bool breaks = !inPre && !out.empty() && !wxIsspace(*out.rbegin());
        if (breaks && kOpens.Find(c) != wxNOT_FOUND)
            out += ' ';
        out += c;
        if (!inPre && kCloses.Find(c) != wxNOT_FOUND) {
            auto next = it + 1;
            if (next != html.end() && !wxIsspace(*next))
                out += ' ';
        }
    }
    return out;
}
