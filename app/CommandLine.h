#pragma once

#include <wx/string.h>

class wxCmdLineParser;

// The program's command line: quillaby [--help] [--version] [FOLDER | FILE]. One
// description serves both main(), which answers --help, --version and bad
// usage before the toolkit starts (so they need no display), and the
// application's own parsing through OnInitCmdLine.
class CommandLine
{
public:
    // What main() does before the toolkit starts.
    struct EarlyAnswer {
        bool runGui = true; // false: print text and exit with status
        int status = 0;     // 0 after --help or --version, 2 after bad usage
        wxString text;      // for standard output if status is 0, else standard error
    };

    // Puts the options and the folder parameter into parser.
    static void Describe(wxCmdLineParser& parser);

    // Parses the arguments with that description. Needs no application object.
    static EarlyAnswer AnswerEarly(int argc, char** argv);

    // The folder named on a parsed command line, made absolute, or empty.
    static wxString Folder(const wxCmdLineParser& parser);

    // What the argument asks the program to open at start.
    struct StartTarget {
        enum class Kind {
            Nothing, // no argument: the last session comes back
            Folder,  // a folder of lessons (or a name that is no file)
            Lesson,  // a lesson's .ScrTrn, or a .wav with its .ScrTrn beside it
            Import,  // any other file: a recording or video to import
        };
        Kind kind = Kind::Nothing;
        wxString folder; // Folder and Lesson: absolute
        wxString lesson; // Lesson: the file name without extension
        wxString file;   // Import: absolute
    };

    // Tells what `argument` (as given, relative to the working folder) names.
    static StartTarget TargetOf(const wxString& argument);
    // The same for a parsed command line.
    static StartTarget Target(const wxCmdLineParser& parser);
};
