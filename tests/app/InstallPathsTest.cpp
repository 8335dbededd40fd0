#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "InstallPaths.h"
#include "TempFolder.h"

namespace
{

namespace fs = std::filesystem;

// A build or install layout in a temporary folder: where the marker file
// lies (none if empty), what it says, and where the executable is.
struct Layout {
    const char* markerFolder;
    const char* markerText;
    const char* executable;
    const char* prefix;
    const char* guide;    // expected, relative to the temporary folder
    const char* examples; // likewise
    bool inSourceTree;
};

const Layout kLayouts[] = {
    // The program in a build folder beside the sources.
    {"build", "../src\n", "build/app/quillaby", "/usr/local", "src/docs/index.html",
     "src/examples/lessons", true},
    // A test program two folders below the build folder.
    {"build", "../src\n", "build/tests/app/test_app_shell", "/usr/local", "src/docs/index.html",
     "src/examples/lessons", true},
    // A build inside the source tree.
    {"src/build", "..", "src/build/app/quillaby", "/usr/local", "src/docs/index.html",
     "src/examples/lessons", true},
    // Installed: the prefix decides.
    {"", "", "opt/bin/quillaby", "opt", "opt/share/doc/quillaby/index.html",
     "opt/share/quillaby/examples", false},
    // A marker far above an installed program is not the build's.
    {".", "src", "a/b/c/bin/quillaby", "a/b/c", "a/b/c/share/doc/quillaby/index.html",
     "a/b/c/share/quillaby/examples", false},
};

TEST(InstallPaths, FindsShippedFilesInTheSourceTreeOrUnderThePrefix)
{
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.executable);
        const TempFolder root;
        if (*layout.markerFolder != '\0') {
            fs::create_directories(root.Path() / layout.markerFolder);
            std::ofstream(root.Path() / layout.markerFolder / InstallPaths::kSourceTreeMarker)
                << layout.markerText;
        }
        const fs::path exe = root.Path() / layout.executable;
        fs::create_directories(exe.parent_path());
        std::ofstream(exe) << "";
        const fs::path prefix = fs::path(layout.prefix).is_absolute() ? fs::path(layout.prefix)
                                                                      : root.Path() / layout.prefix;

        const InstallPaths paths = InstallPaths::For(exe.string(), prefix.string());
        EXPECT_EQ(paths.UserGuide().ToStdString(), (root.Path() / layout.guide).string());
        EXPECT_EQ(paths.ExampleLessons().ToStdString(), (root.Path() / layout.examples).string());
        EXPECT_EQ(paths.InSourceTree(), layout.inSourceTree);
    }
}

} // namespace
