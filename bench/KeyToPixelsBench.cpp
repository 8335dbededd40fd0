// What the learner waits for, measured through the X server rather than
// inside the program: the real `quillaby` binary and a minimal wx program
// run side by side on the same display, in the same minute.
//
// - Lesson change: F12 (next lesson) is sent with XTest; the clock stops at
//   the end of the last drawing the change causes on the screen (XDamage on
//   the root window, so no drawing escapes). Yardstick: a frame of the same
//   size whose client area is one canvas showing another picture on F12.
// - Start-up: from the fork of `quillaby FOLDER` to the end of the drawing
//   that shows the first lesson's waveform. Yardstick: an empty frame's
//   start to the end of its first paint.
//
// The lesson changes and starts play the lesson, and the play cursor then
// redraws every 47 ms. The drawing of a change is told from the cursor's by
// the recording file: the new waveform can only be drawn after the program
// has read the lesson's WAV file (seen with inotify), so the change ends
// with the last drawing of the run of drawings that follows the last read,
// a run being drawings less than kRunGapMs apart. The cursor's first step
// comes a tick (47 ms) after the playback starts, which is after the last
// read.
//
//   tools/with-xvfb build/bench/bench_key_to_pixels [changes] [starts] [program]
// (`program` in place of the build's quillaby, to compare two builds.)
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include "TenSecondLesson.h"

namespace
{

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Drawings of one paint, or of one change, follow each other closer than
// this; the play cursor's ticks are 47 ms apart.
constexpr double kRunGapMs = 25.0;
// A window counts as settled after this long without drawing.
constexpr double kSettledMs = 300.0;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

struct Figures {
    std::vector<double> ms;
    void Add(double value) { ms.push_back(value); }
    double Median() const
    {
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
    }
    double Least() const { return *std::min_element(ms.begin(), ms.end()); }
    double Most() const { return *std::max_element(ms.begin(), ms.end()); }
};

// What the screen and the lesson folder did after a moment: the times (ms
// after it) of every drawing and of every read of a WAV file.
struct Timeline {
    std::vector<double> drawings;
    std::vector<double> reads;
    std::vector<Window> mapped;

    // The end of the run of drawings that starts at drawing `first`.
    double RunEnd(size_t first) const
    {
        size_t i = first;
        while (i + 1 < drawings.size() && drawings[i + 1] - drawings[i] < kRunGapMs)
            ++i;
        return drawings[i];
    }
    // The end of the run of drawings that follows the last read; nothing
    // when nothing was read or drawn after it.
    std::optional<double> EndAfterLastRead() const
    {
        if (reads.empty())
            return std::nullopt;
        const double lastRead = reads.back();
        const auto first = std::lower_bound(drawings.begin(), drawings.end(), lastRead);
        if (first == drawings.end())
            return std::nullopt;
        return RunEnd(static_cast<size_t>(first - drawings.begin()));
    }
    // The runs of drawings from the first up to `end`.
    int RunsUpTo(double end) const
    {
        int runs = 0;
        for (size_t i = 0; i < drawings.size() && drawings[i] <= end; ++i)
            if (i == 0 || drawings[i] - drawings[i - 1] >= 3.0)
                ++runs;
        return runs;
    }
};

class DisplayWatch
{
public:
    explicit DisplayWatch(const fs::path& lessons)
    {
        m_display = XOpenDisplay(nullptr);
        if (m_display == nullptr) {
            std::fprintf(stderr, "no X display (run under tools/with-xvfb)\n");
            std::exit(1);
        }
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error) ||
            !XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
            std::fprintf(stderr, "the X server lacks DAMAGE or XTEST\n");
            std::exit(1);
        }
        m_root = DefaultRootWindow(m_display);
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        m_damage = XDamageCreate(m_display, m_root, XDamageReportRawRectangles);
        m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_inotify < 0 || inotify_add_watch(m_inotify, lessons.c_str(), IN_ACCESS) < 0) {
            std::perror("inotify");
            std::exit(1);
        }
        XSync(m_display, False);
    }
    ~DisplayWatch()
    {
        XDamageDestroy(m_display, m_damage);
        XCloseDisplay(m_display);
        ::close(m_inotify);
    }
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // Watches until `quietMs` pass without drawing (with `untilDrawn`, after
    // a first drawing), or `longestMs` after `start`.
    Timeline Watch(Clock::time_point start, double longestMs, double quietMs,
                   bool untilDrawn = false)
    {
        Timeline timeline;
        double last = 0.0;
        for (;;) {
            Drain(start, timeline);
            const double now = MsSince(start);
            if (now >= longestMs)
                break;
            if (now - last >= quietMs && (!untilDrawn || !timeline.drawings.empty()))
                break;
            pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_inotify, POLLIN, 0}};
            ::poll(fds, 2, 2);
            Drain(start, timeline);
            if (!timeline.drawings.empty())
                last = timeline.drawings.back();
        }
        return timeline;
    }

    void PressKey(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        XFlush(m_display);
    }

    void Front(Window window)
    {
        XRaiseWindow(m_display, window);
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XFlush(m_display);
    }

    // The first mapped window of the timeline that is a main window.
    Window MainWindow(const Timeline& timeline)
    {
        for (const Window window : timeline.mapped) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, window, &attributes) &&
                !attributes.override_redirect && attributes.width > 200 && attributes.height > 150)
                return window;
        }
        return 0;
    }

    std::pair<int, int> Size(Window window)
    {
        XWindowAttributes attributes;
        XGetWindowAttributes(m_display, window, &attributes);
        return {attributes.width, attributes.height};
    }

private:
    void Drain(Clock::time_point start, Timeline& timeline)
    {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_damageEvent + XDamageNotify) {
                timeline.drawings.push_back(MsSince(start));
                const auto& area = reinterpret_cast<const XDamageNotifyEvent&>(event).area;
                if (std::getenv("KEY_TO_PIXELS_TRACE") != nullptr)
                    std::fprintf(stderr, "  %.1f: %d,%d %dx%d\n", timeline.drawings.back(), area.x,
                                 area.y, area.width, area.height);
            } else if (event.type == MapNotify)
                timeline.mapped.push_back(event.xmap.window);
        }
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string(event->name).size() > 4 &&
                    std::string(event->name).substr(std::strlen(event->name) - 4) == ".wav")
                    timeline.reads.push_back(MsSince(start));
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    Display* m_display = nullptr;
    Window m_root = 0;
    Damage m_damage = 0;
    int m_damageEvent = 0;
    int m_inotify = -1;
};

pid_t Spawn(const std::vector<std::string>& arguments)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        std::perror("execv");
        std::_Exit(127);
    }
    return pid;
}

void Finish(pid_t pid)
{
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

void Report(const char* what, const Figures& figures)
{
    std::printf("%-44s median %7.1f ms  least %7.1f  most %7.1f  (n = %zu)\n", what,
                figures.Median(), figures.Least(), figures.Most(), figures.ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int changes = argc > 1 ? std::atoi(argv[1]) : 30;
    const int starts = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string programBinary = argc > 3 ? argv[3] : QUILLABY_BINARY;

    std::string pattern = (fs::temp_directory_path() / "quillaby-pixels-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path root = pattern;
    const fs::path lessons = root / "lessons";
    fs::create_directories(lessons);
    WriteTenSecondLesson(lessons / "lesson01", 130.0);
    WriteTenSecondLesson(lessons / "lesson02", 190.0);
    // The program's settings and records stay in the run's folder; the sound
    // goes to SDL's disk driver.
    ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", (root / "sound.raw").c_str(), 1);
    // No blinking text cursor and no fading scroll bars: they would draw in
    // the middle of what is measured.
    fs::create_directories(root / "config" / "gtk-3.0");
    std::ofstream(root / "config" / "gtk-3.0" / "settings.ini")
        << "[Settings]\ngtk-cursor-blink = false\ngtk-enable-animations = false\n";
    ::setenv("GTK_OVERLAY_SCROLLING", "0", 1);

    const std::string loadBefore = LoadAverage();
    DisplayWatch screen(lessons);

    // Start-up, in pairs: the program with the folder, then an empty frame.
    Figures programStart, emptyStart;
    for (int i = 0; i <= starts; ++i) {
        auto start = Clock::now();
        pid_t pid = Spawn({programBinary, lessons.string()});
        Timeline program = screen.Watch(start, 6000.0, 1e9);
        Finish(pid);
        screen.Watch(Clock::now(), 2000.0, kSettledMs);
        start = Clock::now();
        pid = Spawn({MINIMAL_CANVAS_BINARY, "empty"});
        const Timeline empty = screen.Watch(start, 6000.0, kSettledMs, true);
        Finish(pid);
        screen.Watch(Clock::now(), 2000.0, kSettledMs);
        const std::optional<double> drawn = program.EndAfterLastRead();
        if (!drawn || empty.drawings.empty()) {
            std::fprintf(stderr,
                         "start %d: no waveform or no paint seen (%zu drawings, %zu reads)\n", i,
                         program.drawings.size(), program.reads.size());
            if (std::getenv("KEY_TO_PIXELS_TRACE") != nullptr) {
                for (double t : program.drawings)
                    std::fprintf(stderr, " d%.1f", t);
                for (double t : program.reads)
                    std::fprintf(stderr, " r%.1f", t);
                std::fprintf(stderr, "\n");
            }
            continue;
        }
        if (i == 0)
            continue; // the first start fills the caches and writes the settings
        programStart.Add(*drawn);
        emptyStart.Add(empty.RunEnd(0));
    }

    // Lesson changes, in pairs: the program's, then the yardstick's.
    auto start = Clock::now();
    const pid_t program = Spawn({programBinary, lessons.string()});
    const Window programWindow = screen.MainWindow(screen.Watch(start, 6000.0, 1e9));
    const auto [width, height] = screen.Size(programWindow);
    start = Clock::now();
    const pid_t yardstick =
        Spawn({MINIMAL_CANVAS_BINARY, "canvas", std::to_string(width), std::to_string(height)});
    const Window yardstickWindow = screen.MainWindow(screen.Watch(start, 6000.0, kSettledMs, true));
    if (programWindow == 0 || yardstickWindow == 0) {
        std::fprintf(stderr, "a window did not appear\n");
        return 1;
    }
    Figures programChange, yardstickChange;
    std::vector<int> programRuns;
    for (int i = 0; i <= changes; ++i) {
        // The lesson shown is still playing, as when a learner moves on.
        screen.Front(programWindow);
        screen.Watch(Clock::now(), 500.0, 1e9);
        start = Clock::now();
        screen.PressKey(XK_F12);
        const Timeline change = screen.Watch(start, 1000.0, 1e9);
        screen.Front(yardstickWindow);
        screen.Watch(Clock::now(), 2000.0, kSettledMs);
        start = Clock::now();
        screen.PressKey(XK_F12);
        const Timeline redraw = screen.Watch(start, 1000.0, kSettledMs, true);
        const std::optional<double> end = change.EndAfterLastRead();
        if (!end || redraw.drawings.empty()) {
            std::fprintf(stderr, "change %d: no new waveform or no redraw seen\n", i);
            continue;
        }
        if (i == 0)
            continue;
        programChange.Add(*end);
        programRuns.push_back(change.RunsUpTo(*end));
        yardstickChange.Add(redraw.RunEnd(0));
    }
    Finish(program);
    Finish(yardstick);
    std::error_code ignored;
    fs::remove_all(root, ignored);

    if (programChange.ms.empty() || (starts > 0 && programStart.ms.empty())) {
        std::fprintf(stderr, "nothing measured\n");
        return 1;
    }
    std::printf("load average before: %s, after: %s\n", loadBefore.c_str(), LoadAverage().c_str());
    std::printf("window %d x %d\n", width, height);
    Report("lesson change, F12 to pixels", programChange);
    Report("yardstick canvas redraw, F12 to pixels", yardstickChange);
    std::printf("%-44s median %.2f\n", "ratio", programChange.Median() / yardstickChange.Median());
    std::sort(programRuns.begin(), programRuns.end());
    std::printf("%-44s median %d, most %d\n", "separate paints in a change",
                programRuns[programRuns.size() / 2], programRuns.back());
    if (starts > 0) {
        Report("start with a lesson folder to the waveform", programStart);
        Report("empty frame start to its first paint", emptyStart);
        std::printf("%-44s median %.2f\n", "ratio", programStart.Median() / emptyStart.Median());
    }
    return 0;
}
