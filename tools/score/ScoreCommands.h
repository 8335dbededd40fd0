#pragma once
// The judgments of quillaby-score, one function a judgment. Each takes the
// arguments after its name, writes JSON to standard output and returns the
// exit status: 0 done, 1 unreadable input, 2 bad usage.

#include <string>
#include <vector>

int RunDictationScore(const std::vector<std::string>& args);
int RunShadowingScore(const std::vector<std::string>& args);
