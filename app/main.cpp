#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>

#include "CommandLine.h"
#include "MyApp.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv)
{
    // The toolkit would set the locale too, but only after the early answer,
    // which should already read and print non-ASCII names right.
    std::setlocale(LC_ALL, "");
    // --help, --version and bad usage are answered before GTK starts, so
    // that they work without a display.
    const CommandLine::EarlyAnswer early = CommandLine::AnswerEarly(argc, argv);
    if (!early.runGui) {
        std::fputs(early.text.mb_str(), early.status == 0 ? stdout : stderr);
        return early.status;
    }
    // Nothing here draws with OpenGL, but GDK opens it at start to choose its
    // visuals, and the GL driver it loads (with its compiler) is resident for
    // the whole run: some 50 MB with Mesa's. An explicit GDK_GL is left alone.
    setenv("GDK_GL", "disable", 0);
    return wxEntry(argc, argv);
}
