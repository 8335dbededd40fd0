#pragma once

#include <vector>

// 10 s at `rate` of a voiced, gliding, noisy signal with silent gaps: the
// shape of speech, without a file. Whole sample values (within 16 bits).
std::vector<double> TenSecondSignal(int rate);
