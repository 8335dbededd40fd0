// quillaby-analyze as a whole process against its yardstick,
// quillaby-analyze-bound: both read the same WAV file and write the same
// files. They run one after the other in every iteration (the order turning
// each time) so that both meet the same load, and the kernel's account of
// each child (wait4: user and system time, page faults, peak resident set)
// is compared.
//
//     build/bench/bench_analyze_process [benchmark flags] [FILE.wav]
//
// Without a file, 10 s at 44.1 kHz of the engine benchmark's signal, written
// into a temporary folder.

#include "CanonicalWav.h"
#include "TenSecondSignal.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::string g_input; // the WAV file both programs read

// The kernel's account of one finished child.
struct Usage {
    double userMs = 0.0;
    double systemMs = 0.0;
    double wallMs = 0.0;
    long minorFaults = 0;
    long majorFaults = 0;
    long peakKb = 0;
    double CpuMs() const { return userMs + systemMs; }
};

double Ms(const timeval& t)
{
    return t.tv_sec * 1e3 + t.tv_usec * 1e-3;
}

// Runs argv[0] with the arguments and waits for it; false unless it exited
// with status 0.
bool Run(const std::vector<std::string>& args, Usage& usage)
{
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0) {
        return false;
    }
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(child, &status, 0, &ru) != child) {
        return false;
    }
    const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
    usage.userMs = Ms(ru.ru_utime);
    usage.systemMs = Ms(ru.ru_stime);
    usage.wallMs = wall.count();
    usage.minorFaults = ru.ru_minflt;
    usage.majorFaults = ru.ru_majflt;
    usage.peakKb = ru.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

template <class Field> std::vector<double> Column(const std::vector<Usage>& runs, Field field)
{
    std::vector<double> out;
    for (const Usage& u : runs) {
        out.push_back(static_cast<double>(field(u)));
    }
    return out;
}

std::vector<double> ReadDoubles(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<double> values(bytes.size() / sizeof(double));
    std::copy(bytes.begin(), bytes.begin() + values.size() * sizeof(double),
              reinterpret_cast<char*>(values.data()));
    return values;
}

// The largest difference between the two programs' values of one file
// (infinite when the files differ in length).
double LargestDifference(const fs::path& a, const fs::path& b)
{
    const std::vector<double> x = ReadDoubles(a), y = ReadDoubles(b);
    if (x.size() != y.size() || x.empty()) {
        return HUGE_VAL;
    }
    double worst = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        worst = std::max(worst, std::fabs(x[i] - y[i]));
    }
    return worst;
}

// Lines of the two pitch tables whose pitch (the third field) differs.
int PitchLinesThatDiffer(const fs::path& a, const fs::path& b)
{
    std::ifstream x(a), y(b);
    std::string lx, ly;
    int differ = 0;
    auto pitch = [](const std::string& line) {
        const size_t first = line.find(',');
        const size_t second = line.find(',', first + 1);
        return line.substr(second + 1, line.find(',', second + 1) - second - 1);
    };
    while (std::getline(x, lx) && std::getline(y, ly)) {
        differ += pitch(lx) != pitch(ly) ? 1 : 0;
    }
    return differ;
}

void Report(benchmark::State& state, const char* name, const std::vector<Usage>& runs)
{
    const std::string p(name);
    state.counters[p + "_user_ms"] = Median(Column(runs, [](const Usage& u) { return u.userMs; }));
    state.counters[p + "_sys_ms"] = Median(Column(runs, [](const Usage& u) { return u.systemMs; }));
    state.counters[p + "_cpu_ms"] = Median(Column(runs, [](const Usage& u) { return u.CpuMs(); }));
    const std::vector<double> cpu = Column(runs, [](const Usage& u) { return u.CpuMs(); });
    state.counters[p + "_cpu_least_ms"] = *std::min_element(cpu.begin(), cpu.end());
    state.counters[p + "_faults"] =
        Median(Column(runs, [](const Usage& u) { return u.minorFaults + u.majorFaults; }));
    state.counters[p + "_peak_MB"] =
        Median(Column(runs, [](const Usage& u) { return u.peakKb; })) / 1024.0;
}

// A: quillaby-analyze; B: quillaby-analyze-bound; on T threads. Counters are
// medians over the iterations (cpu = user + system); ratio_cpu and ratio_sys
// are A / B of the medians, ratio_cpu_sum of the totals. agree_dB is the
// largest difference of the two programs' dB maps and first-frame spectrum,
// pitch_lines_differ the frames whose pitch differs.
void BM_AnalyzeProcessAgainstBound(benchmark::State& state)
{
    const std::string threads = std::to_string(state.range(0));
    const fs::path work = fs::temp_directory_path() /
                          ("quillaby-analyze-bench-" + threads + "-" + std::to_string(getpid()));
    fs::create_directories(work);
    const std::string wisdom = (work / "fftw.wisdom").string();
    const std::vector<std::string> program{
        QUILLABY_ANALYZE, g_input, "--out", (work / "program").string(), "--threads", threads};
    const std::vector<std::string> yardstick{QUILLABY_ANALYZE_BOUND,
                                             g_input,
                                             "--out",
                                             (work / "bound").string(),
                                             "--threads",
                                             threads,
                                             "--wisdom",
                                             wisdom};
    Usage warm;
    // Once each before the clock: FFTW plans and saves its wisdom, and both
    // programs and the file are in the page cache.
    if (!Run(yardstick, warm) || !Run(program, warm)) {
        state.SkipWithError("a program failed (see its message above)");
        return;
    }
    std::vector<Usage> a, b;
    for (auto _ : state) {
        Usage ua, ub;
        const bool programFirst = a.size() % 2 == 0;
        const bool ok = programFirst ? Run(program, ua) && Run(yardstick, ub)
                                     : Run(yardstick, ub) && Run(program, ua);
        if (!ok) {
            state.SkipWithError("a program failed (see its message above)");
            break;
        }
        a.push_back(ua);
        b.push_back(ub);
        state.SetIterationTime(ua.wallMs / 1e3);
    }
    if (!a.empty()) {
        Report(state, "A", a);
        Report(state, "B", b);
        auto cpu = [](const Usage& u) { return u.CpuMs(); };
        auto sys = [](const Usage& u) { return u.systemMs; };
        state.counters["ratio_cpu"] = Median(Column(a, cpu)) / Median(Column(b, cpu));
        state.counters["ratio_sys"] = Median(Column(a, sys)) / Median(Column(b, sys));
        const std::vector<double> ca = Column(a, cpu), cb = Column(b, cpu);
        double sumA = 0.0, sumB = 0.0;
        for (size_t i = 0; i < ca.size(); ++i) {
            sumA += ca[i];
            sumB += cb[i];
        }
        state.counters["ratio_cpu_sum"] = sumA / sumB;
        double agree = 0.0;
        for (const char* f :
             {"power_db_map.f64", "restored_db_map.f64", "frame0_restored_db.f64"}) {
            agree = std::max(agree, LargestDifference(work / "program" / f, work / "bound" / f));
        }
        state.counters["agree_dB"] = agree;
        state.counters["pitch_lines_differ"] =
            PitchLinesThatDiffer(work / "program" / "pitch.csv", work / "bound" / "pitch.csv");
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
}
BENCHMARK(BM_AnalyzeProcessAgainstBound)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The default input: the engine benchmark's 10-second signal as a mono file.
std::string WriteDefaultInput()
{
    const std::vector<double> signal = TenSecondSignal(44100);
    std::vector<int16_t> samples(signal.begin(), signal.end());
    const fs::path path =
        fs::temp_directory_path() / ("quillaby-analyze-bench-" + std::to_string(getpid()) + ".wav");
    const std::vector<uint8_t> bytes = CanonicalWav(samples, 44100);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // What is left after the benchmark's own flags: the WAV file, if any.
    const bool ownInput = argc < 2;
    g_input = ownInput ? WriteDefaultInput() : argv[1];
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (ownInput) {
        std::remove(g_input.c_str());
    }
    return 0;
}
