#pragma once

#include "PlayProgram.h"

// A play program over `frames` frames at 16,000 Hz.
inline PlayProgram Program(int frames, double speed, int repeats, PlayProgram::Pause pause)
{
    PlayProgram program;
    program.rangeFrames = frames;
    program.sampleFreq = 16000;
    program.speed = speed;
    program.repeats = repeats;
    program.pause = pause;
    return program;
}
