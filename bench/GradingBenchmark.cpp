// The graded dictation check and the main thread's share of recording an
// attempt: what runs on the GUI thread when the learner presses Enter.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>

#include "GradedCheck.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"

namespace
{

const char* const kVocabulary[] = {
    "the",        "a",         "of",        "and",       "to",       "in",       "is",
    "you",        "that",      "it",        "he",        "was",      "for",      "on",
    "are",        "as",        "with",      "his",       "they",     "at",       "be",
    "this",       "have",      "from",      "morning",   "evening",  "weather",  "station",
    "tomorrow",   "yesterday", "train",     "ticket",    "coffee",   "umbrella", "library",
    "hospital",   "doctor",    "student",   "teacher",   "question", "answer",   "don't",
    "well-known", "1990s",     "beautiful", "important", "children", "because",
};

// A script of `words` words, made the same way every time.
std::vector<std::string> ScriptWords(int words)
{
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> pick(0, std::size(kVocabulary) - 1);
    std::vector<std::string> script;
    for (int i = 0; i < words; ++i)
        script.emplace_back(kVocabulary[pick(random)]);
    return script;
}

std::string Join(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// What a learner might type: as many words, about one in ten misspelt, one in
// twenty left out and one in twenty added.
std::string TypedFrom(const std::vector<std::string>& script)
{
    std::mt19937 random(678);
    std::uniform_int_distribution<int> percent(0, 99);
    std::vector<std::string> typed;
    for (const std::string& word : script) {
        const int roll = percent(random);
        if (roll < 5)
            continue;
        if (roll < 10)
            typed.emplace_back("um");
        typed.push_back(roll < 20 && word.size() > 3 ? word.substr(0, word.size() - 1) : word);
    }
    while (typed.size() < script.size())
        typed.emplace_back("extra");
    typed.resize(script.size());
    return Join(typed);
}

void BM_GradedCheck(benchmark::State& state)
{
    const std::vector<std::string> words = ScriptWords(static_cast<int>(state.range(0)));
    const std::string script = Join(words) + ".";
    const std::string typed = TypedFrom(words);
    for (auto _ : state)
        benchmark::DoNotOptimize(GradeDictation(script, typed));
}
BENCHMARK(BM_GradedCheck)->Arg(300)->Unit(benchmark::kMillisecond);

// The part of recording an attempt that the GUI thread does: the attempt's
// time and detail, then handing it to the record's thread.
void BM_RecordAttemptMainThread(benchmark::State& state)
{
    const std::filesystem::path shm("/dev/shm");
    std::string folder =
        ((std::filesystem::exists(shm) ? shm : std::filesystem::temp_directory_path()) /
         "quillaby-record-bench-XXXXXX")
            .string();
    if (::mkdtemp(folder.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::vector<std::string> words = ScriptWords(300);
    const std::string typed = TypedFrom(words);
    const GradedResult result = GradeDictation(Join(words), typed);
    {
        HistoryRecorder recorder(
            std::make_unique<HistoryStore>(folder + "/quillaby/history.sqlite"));
        for (auto _ : state) {
            Attempt attempt;
            attempt.lessonFolder = "/lessons";
            attempt.lessonName = "lesson1";
            attempt.checkedAt = IsoUtcNow();
            attempt.kind = "dictation";
            attempt.score = result.score;
            attempt.typed = typed;
            attempt.detail = GradedDetailJson(result);
            recorder.Post([attempt](HistoryStore& store) { store.Record(attempt); });
        }
    } // every attempt posted is recorded before the recorder goes
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_RecordAttemptMainThread)->Iterations(300)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
