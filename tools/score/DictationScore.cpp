#include "ScoreCommands.h"

#include <cstdio>

int RunDictationScore(const std::vector<std::string>&)
{
    std::fputs("quillaby-score: dictation is not available yet\n", stderr);
    return 2;
}
