#include "MyFrame.h"

// Placeholders until loading lands.
void MyFrame::LoadCurrentLesson() {}
void MyFrame::AnalyseSingleFrame(int) {}
