/*
 * Runs googletest inside a started wxWidgets toolkit and gives tests helpers that pump events.
 * RunGuiTests lets googletest take its flags, then RunWithToolkit sets up private XDG folders,
 * starts the toolkit, keeps an event loop active while the body runs, pumps once more and cleans
 * up.
 */
#include "GuiTest.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

namespace
{

// Settings and data of the test run live in a folder of its own, so that no
// test reads or changes the user's, and every program starts from none.
class PrivateUserFolders
{
public:
    PrivateUserFolders()
    {
        // mkdtemp replaces the XXXXXX with a unique name. If it fails, no variables are set and
        // m_root stays empty, so the destructor removes nothing.
        std::string pattern = (std::filesystem::temp_directory_path() / "quillaby-home-XXXXXX");
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        m_root = pattern;
        // This sets XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_CACHE_HOME to subfolders of the root.
        for (const char* kind : {"CONFIG", "DATA", "CACHE"}) {
            const std::filesystem::path folder = m_root / kind;
            std::filesystem::create_directories(folder);
            ::setenv((std::string("XDG_") + kind + "_HOME").c_str(), folder.c_str(), 1);
        }
    }
    ~PrivateUserFolders()
    {
        std::error_code ignored;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
};

} // namespace

int RunWithToolkit(int argc, char** argv, wxApp* app, const std::function<int()>& body)
{
    // Declared first, so it is destroyed after wxEntryCleanup and the folders outlive the toolkit.
    const PrivateUserFolders userFolders;
    wxApp::SetInstance(app);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "cannot start the toolkit (no display?)\n");
        return 1;
    }
    int result = 0;
    {
        // An active loop for the whole run: Yield, timers and CallAfter need one.
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        result = body();
        // A final 50 ms pump runs the events the tests left pending before the loop is destroyed.
        PumpEvents(50);
    }
    wxEntryCleanup();
    return result;
}

int RunGuiTests(int argc, char** argv, wxApp* app)
{
    testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest removes its own flags from argc and argv before the toolkit sees them.
    return RunWithToolkit(argc, argv, app, [] { return RUN_ALL_TESTS(); });
}

void PumpEvents(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The do-while makes at least one pass even when ms is 0.
    do {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxLog::FlushActive();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while (std::chrono::steady_clock::now() < end);
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked again on return, so a condition met during the last pump still
    // counts. With a timeout of 100 ms this gives roughly twenty 5 ms pumps.
    while (!done() && std::chrono::steady_clock::now() < end)
        PumpEvents(5);
    return done();
}
