#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{

struct PipeCloser {
    void operator()(std::FILE* f) const { pclose(f); }
};

// The libraries the window's program names to start with: FFmpeg's are not
// among them (they are loaded when the first media file is opened), and a
// new call into FFmpeg that skips the forwarders would bring them back.
TEST(ProgramLibraries, FfmpegIsNotLoadedAtStart)
{
    const std::string command = std::string("readelf -d '") + QUILLABY_PROGRAM + "'";
    std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    ASSERT_TRUE(pipe);
    std::string dynamic;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        dynamic.append(buffer, got);
    }
    ASSERT_NE(dynamic.find("libwx_baseu"), std::string::npos) << "no dynamic section read";
    for (const char* library : {"libavformat", "libavcodec", "libavutil", "libswresample"}) {
        EXPECT_EQ(dynamic.find(library), std::string::npos) << library;
    }
}

} // namespace
