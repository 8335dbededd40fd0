// Lesson texts and folders at sizes far past the usual: the dictation check
// on long scripts (its time grows with the text's length, not faster), the
// reading of a lesson whose script line is megabytes long, and the listing of
// a folder with a hundred thousand other files.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include "DictationCheck.h"
#include "LessonFolder.h"
#include "LessonText.h"

namespace
{

std::filesystem::path BenchFolder()
{
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("quillaby-lessons-bench-" + std::to_string(::getpid()));
    return folder;
}

// About `bytes` of English-like words: a thousand different ones, repeating.
wxString Words(std::size_t bytes, int step)
{
    std::string text;
    for (int i = 0; text.size() < bytes; i += step)
        text += "word" + std::to_string(i % 1000) + (i % 7 == 0 ? ", " : " ");
    return wxString::FromUTF8(text.c_str());
}

// The check of a script of N KiB against a typed text of the same size.
void BM_CheckDictation(benchmark::State& state)
{
    const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024;
    const wxString script = Words(bytes, 1);
    const wxString typed = Words(bytes, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckDictationText(script, typed));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CheckDictation)
    ->RangeMultiplier(4)
    ->Range(1, 64)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Reading a lesson whose script is one line of 10 MB: cut at the limit.
void BM_ReadHugeScriptLine(benchmark::State& state)
{
    const std::filesystem::path path = BenchFolder() / "huge.ScrTrn";
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(Words(10 * 1024 * 1024, 1).utf8_str()) << "\n\x96\xF3\n";
    }
    for (auto _ : state) {
        LessonText text;
        ReadLessonText(path.string(), text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_ReadHugeScriptLine)->Unit(benchmark::kMillisecond);

// Listing a folder of 3 lessons beside 100,000 other files.
void BM_ListCrowdedFolder(benchmark::State& state)
{
    const std::filesystem::path folder = BenchFolder() / "crowded";
    std::filesystem::create_directories(folder);
    for (int i = 0; i < 100000; ++i)
        std::ofstream(folder / ("other" + std::to_string(i) + ".dat"));
    for (const char* stem : {"a", "b", "c"})
        std::ofstream(folder / (std::string(stem) + ".ScrTrn")) << "script\n";
    const LessonFolder lessons(folder.string());
    for (auto _ : state)
        benchmark::DoNotOptimize(lessons.ListLessons());
}
BENCHMARK(BM_ListCrowdedFolder)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    std::filesystem::create_directories(BenchFolder());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchFolder(), ignored);
    return 0;
}
