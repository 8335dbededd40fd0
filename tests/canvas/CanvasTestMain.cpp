/*
 * Runs the GUI test suite with a plain wxApp instance.
 */
#include <wx/app.h>

#include "GuiTest.h"

int main(int argc, char** argv)
{
    return RunGuiTests(argc, argv, new wxApp);
}
