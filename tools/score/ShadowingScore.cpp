#include "ScoreCommands.h"

#include <cstdio>

int RunShadowingScore(const std::vector<std::string>&)
{
    std::fputs("quillaby-score: shadowing is not available yet\n", stderr);
    return 2;
}
