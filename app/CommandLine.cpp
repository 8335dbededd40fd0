#include "CommandLine.h"

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/msgout.h>

#include "ProgramInfo.h"

namespace
{

const wxCmdLineEntryDesc kOptions[] = {
    {wxCMD_LINE_SWITCH, "h", "help", "show this help and exit", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    {wxCMD_LINE_SWITCH, nullptr, "version", "show the version and exit", wxCMD_LINE_VAL_NONE, 0},
    // GTK takes this one before the program sees it; listed so that the
    // early check does not refuse it.
    {wxCMD_LINE_OPTION, nullptr, "display", "X display", wxCMD_LINE_VAL_STRING, wxCMD_LINE_HIDDEN},
    {wxCMD_LINE_PARAM, nullptr, nullptr, "FOLDER", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_USAGE_TEXT, nullptr, nullptr,
     "FOLDER, a folder of lessons, opens at start as if chosen with the folder command.",
     wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END,
};

// Collects what the parser reports instead of letting it reach a console or
// a message box, for as long as the object lives.
class CapturedOutput : public wxMessageOutput
{
public:
    CapturedOutput() : m_previous(wxMessageOutput::Set(this)) {}
    ~CapturedOutput() override { wxMessageOutput::Set(m_previous); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    void Output(const wxString& text) override { m_text += text; }
    const wxString& Text() const { return m_text; }

private:
    wxMessageOutput* m_previous;
    wxString m_text;
};

} // namespace

void CommandLine::Describe(wxCmdLineParser& parser)
{
    parser.SetDesc(kOptions);
    parser.SetSwitchChars("-");
}

CommandLine::EarlyAnswer CommandLine::AnswerEarly(int argc, char** argv)
{
    wxCmdLineParser parser(argc, argv);
    Describe(parser);
    EarlyAnswer answer;
    int result = 0;
    wxString errors;
    {
        const CapturedOutput output;
        result = parser.Parse(false);
        errors = output.Text();
    }
    if (result == -1) {
        answer.runGui = false;
        answer.text = parser.GetUsageString();
    } else if (result != 0) {
        answer.runGui = false;
        answer.status = 2;
        if (!errors.empty() && !errors.EndsWith("\n"))
            errors += "\n";
        answer.text = errors + parser.GetUsageString();
    } else if (parser.Found("version")) {
        answer.runGui = false;
        answer.text = "Quillaby " + ProgramInfo::ProgramVersion() + "\n";
    }
    return answer;
}

wxString CommandLine::Folder(const wxCmdLineParser& parser)
{
    if (parser.GetParamCount() == 0)
        return wxString();
    wxFileName folder = wxFileName::DirName(parser.GetParam(0));
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return folder.GetPath();
}
