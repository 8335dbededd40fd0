#include "CWorkMemory.h"

// Placeholder until the working memory lands.
int CWorkMemory::Allocate(int, int, int, int) { return 2; }
