/*
 * Parses the program's arguments with wxCmdLineParser in two passes. AnswerEarly runs before the
 * GUI and turns help, version and bad arguments into text and an exit status. Folder and Target
 * read the single optional parameter once a parser has been described again. TargetOf sorts that
 * parameter into a folder to open, a lesson to open at, or a file to import, by whether it is an
 * existing file and by its extension. During the early pass, CapturedOutput redirects the parser's
 * messages so that they end up in the answer's text.
 */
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
    {wxCMD_LINE_PARAM, nullptr, nullptr, "FOLDER|FILE", wxCMD_LINE_VAL_STRING,
     wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_USAGE_TEXT, nullptr, nullptr,
     "FOLDER, a folder of lessons, opens at start as if chosen with the folder command.\n"
     "A lesson's .wav or .ScrTrn file opens its folder at that lesson; any other\n"
     "file (a recording or a video) is imported into a new lesson folder.",
     wxCMD_LINE_VAL_NONE, 0},
    wxCMD_LINE_DESC_END,
};

// Collects what the parser reports instead of letting it reach a console or
// a message box, for as long as the object lives.
class CapturedOutput : public wxMessageOutput
{
public:
    // Set returns the previous message target, which the destructor restores, so capturing lasts
    // only for the scope that holds the object.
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

// `argument` as a folder, made absolute.
wxString AbsoluteFolder(const wxString& argument)
{
    // DirName treats the whole argument as a directory even without a trailing separator, so
    // GetPath returns the full path with dots and "~" resolved.
    wxFileName folder = wxFileName::DirName(argument);
    folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    return folder.GetPath();
}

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
        // Parse(false) keeps the parser from printing usage itself. It returns -1 when help was
        // asked for, 0 on success, and a positive value on a syntax error.
        result = parser.Parse(false);
        errors = output.Text();
    }
    if (result == -1) {
        answer.runGui = false;
        answer.text = parser.GetUsageString();
    } else if (result != 0) {
        answer.runGui = false;
        answer.status = 2;
        // The usage text starts on its own line even when the captured error text lacks a final
        // newline.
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
    // Only the first parameter is looked at; with none, an empty string is returned.
    return parser.GetParamCount() == 0 ? wxString() : AbsoluteFolder(parser.GetParam(0));
}

CommandLine::StartTarget CommandLine::TargetOf(const wxString& argument)
{
    StartTarget target;
    if (argument.empty())
        return target;
    wxFileName name(argument);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE | wxPATH_NORM_TILDE);
    // FileExists is false for directories, so an existing folder and a missing path both land
    // here.
    if (!name.FileExists()) {
        // A folder, or a name that is nothing yet: the folder command says so.
        target.kind = StartTarget::Kind::Folder;
        target.folder = AbsoluteFolder(argument);
        return target;
    }
    const wxString extension = name.GetExt().Lower();
    wxFileName script(name);
    script.SetExt("ScrTrn");
    // The extension is compared in lower case, so "Talk.WAV" matches. A .wav counts as a lesson
    // only when a .ScrTrn of the same name sits beside it: talk.wav beside talk.ScrTrn opens
    // lesson "talk", while a lone song.wav is imported.
    if (extension == "scrtrn" || (extension == "wav" && script.FileExists())) {
        target.kind = StartTarget::Kind::Lesson;
        target.folder = name.GetPath();
        target.lesson = name.GetName();
        return target;
    }
    target.kind = StartTarget::Kind::Import;
    // The import target is the normalized absolute path, so it does not depend on the working
    // directory.
    target.file = name.GetFullPath();
    return target;
}

CommandLine::StartTarget CommandLine::Target(const wxCmdLineParser& parser)
{
    return parser.GetParamCount() == 0 ? StartTarget() : TargetOf(parser.GetParam(0));
}
