/*
 * Entry point handing the arguments and a new application object to the GUI test runner.
 */
#include "GuiTest.h"
#include "MyApp.h"

int main(int argc, char** argv)
{
    return RunGuiTests(argc, argv, new MyApp);
}
