// A program that records attempts the way Quillaby does, for the tests that
// need another process: RecordAttemptsHelper DATABASE COUNT NAME exit|kill.
// It posts COUNT attempts at NAME to a HistoryRecorder, waits until the last
// one is recorded, then exits (0 when every attempt was recorded) or kills
// itself with SIGKILL, as a crash right after a check would.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>

#include "HistoryRecorder.h"
#include "HistoryStore.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DATABASE COUNT NAME exit|kill\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[2]);
    const std::string name = argv[3];
    const bool kill = std::strcmp(argv[4], "kill") == 0;

    int failures = 0;
    std::promise<void> recorded;
    HistoryRecorder recorder(std::make_unique<HistoryStore>(argv[1]));
    for (int i = 0; i < count; ++i) {
        Attempt attempt;
        attempt.lessonFolder = "/lessons";
        attempt.lessonName = name;
        attempt.checkedAt = IsoUtcNow();
        attempt.kind = "dictation";
        attempt.score = i % 101;
        attempt.typed = name + " " + std::to_string(i);
        attempt.detail = "{\"words\":[],\"extra\":[]}";
        recorder.Post([attempt, &failures](HistoryStore& store) {
            if (!store.Record(attempt)) {
                ++failures;
                std::fprintf(stderr, "%s\n", store.TakeProblem().c_str());
            }
        });
    }
    recorder.Post([&recorded](HistoryStore&) { recorded.set_value(); });
    recorded.get_future().wait();
    if (kill)
        std::raise(SIGKILL);
    return failures == 0 ? 0 : 1;
}
