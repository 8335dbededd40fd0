#pragma once

#include <wx/frame.h>
#include <wx/string.h>

class GuideView;

// The user guide shown inside the program, so that it reads on a machine
// without a web browser. A window of its own beside the main frame; its
// title is the page's title. Links within the guide (its sections, the
// other language's page) stay in the window; addresses on the web go to the
// browser where there is one.
class GuideWindow : public wxFrame
{
public:
    // The window's name, by which the frame finds one already open.
    static constexpr const char* kName = "quillaby-guide";

    // Opens the guide page `path` (a full path of an .html file) in a new
    // window; nullptr, with the reason logged, when it cannot be read.
    static GuideWindow* Open(wxWindow* parent, const wxString& path);

    // Shows the page `path` in this window, at `anchor` when one is given.
    // False, with the reason logged, when the file cannot be read.
    bool ShowPage(const wxString& path, const wxString& anchor = wxString());

    // The page shown (a full path).
    const wxString& Page() const { return m_page; }

private:
    explicit GuideWindow(wxWindow* parent);

    GuideView* m_view = nullptr;
    wxString m_page;
};

// The guide's text made ready for the toolkit's HTML view. The view breaks
// lines only at white space, so a space is put after each Japanese
// punctuation mark that ends a clause (、。：）」』) and before each that opens
// one (（「『), outside tags and <pre>: Japanese paragraphs then wrap to the
// window instead of running off its right side. The view finds a place in
// the page only by <a name>, so each element with an id="…" gets one, and
// the table of contents' links work.
wxString ForHtmlView(const wxString& html);
