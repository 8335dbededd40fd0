// The graded dictation check, its result view and the main thread's share of
// recording an attempt: what runs on the GUI thread when the learner presses
// Enter. The view draws: run with tools/with-xvfb.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <stdlib.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/richtext/richtextctrl.h>

#include "FrameProbe.h"
#include "GradedCheck.h"
#include "GradedResultView.h"
#include "GuiTest.h"
#include "HistoryRecorder.h"
#include "HistoryStore.h"
#include "MyFrame.h"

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

// A text of at least `chars` characters cut to that length at a word's end:
// the vocabulary's words, with one word in four made of random syllables so
// that the words are many and mostly unlike.
std::string LongText(size_t chars, unsigned seed)
{
    static const char* const kSyllables[] = {"ka",  "ro", "mi", "ten", "sul", "ba", "dor", "pe",
                                             "lin", "gu", "vo", "shi", "tra", "en", "mo",  "ra"};
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, std::size(kVocabulary) - 1);
    std::uniform_int_distribution<size_t> syllable(0, std::size(kSyllables) - 1);
    std::uniform_int_distribution<int> roll(0, 3);
    std::string text;
    while (true) {
        std::string word;
        if (roll(random) == 0) {
            for (int k = 0; k < 3; ++k)
                word += kSyllables[syllable(random)];
        } else {
            word = kVocabulary[pick(random)];
        }
        if (text.size() + 1 + word.size() > chars)
            break;
        text += (text.empty() ? "" : " ") + word;
    }
    return text;
}

// What the longest script line a lesson may hold (65,535 characters) and the
// largest answer the box takes (16,384) cost: the grade alone, then the grade
// and the result view written and laid out, as Enter runs them.
const std::string& LongestScript()
{
    static const std::string text = LongText(65535, 12345);
    return text;
}

std::string LargestAnswer()
{
    // The script's start as a learner types it, with slips, then the rest of
    // the box filled with other words.
    std::vector<std::string> words;
    std::string start = LongestScript().substr(0, 12000);
    start = start.substr(0, start.rfind(' '));
    for (size_t at = 0, end; at < start.size(); at = end + 1) {
        end = std::min(start.find(' ', at), start.size());
        words.push_back(start.substr(at, end - at));
    }
    std::string typed = TypedFrom(words);
    typed += " " + LongText(FrameProbe::kDictationMaxLength - typed.size() - 1, 999);
    return typed.substr(0, FrameProbe::kDictationMaxLength);
}

void BM_GradeLongest(benchmark::State& state)
{
    const std::string typed = LargestAnswer();
    for (auto _ : state)
        benchmark::DoNotOptimize(GradeDictation(LongestScript(), typed));
    state.counters["script_chars"] = static_cast<double>(LongestScript().size());
    state.counters["typed_chars"] = static_cast<double>(typed.size());
}
BENCHMARK(BM_GradeLongest)->Unit(benchmark::kMillisecond);

void BM_GradeAndShowLongest(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "grading", wxDefaultPosition, wxSize(900, 300));
    auto* view = new wxRichTextCtrl(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxRE_MULTILINE | wxRE_READONLY);
    frame->Show();
    PumpEvents(50);
    const std::string typed = LargestAnswer();
    const std::string script = LongestScript().substr(0, static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        const GradedResult result = GradeDictation(script, typed);
        WriteGradedResult(*view, result, HintLetters(result, 0));
        view->Update();
    }
    frame->Destroy();
    PumpEvents(20);
}
BENCHMARK(BM_GradeAndShowLongest)->Arg(2000)->Arg(8000)->Arg(65535)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv)
{
    return RunWithToolkit(argc, argv, new wxApp, [&] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
