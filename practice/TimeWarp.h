#pragma once

#include <cstddef>
#include <vector>

#include "FeatureFile.h"
#include "SpectralFeatures.h"

// Dynamic time warping of two feature sequences: which frame of one matches
// which frame of the other when both say the same thing at different pace.

// One step of a warping path: frame `a` of the first sequence matched with
// frame `b` of the second.
struct WarpStep {
    std::size_t a = 0;
    std::size_t b = 0;
};

struct WarpOptions {
    // How far, in frames of each level, the search reaches beyond the path
    // found at the coarser level.
    std::size_t radius = 24;
    // Sequences no longer than this are aligned in full, without coarser levels.
    std::size_t fullSize = 1024;
};

// The warping path between `a` and `b` (the same dims, neither empty): it
// starts at (0, 0), ends at (a.Frames() - 1, b.Frames() - 1) and moves by
// (1, 0), (0, 1) or (1, 1), and it minimises the sum of the Euclidean
// distances of the frames it matches. Long sequences are aligned coarse to
// fine: both are halved (neighbouring frames averaged) until they fit
// `fullSize`, aligned in full there, and each finer level searches only a
// band of `radius` frames around the coarser path. Time and memory therefore
// grow with the sequences' lengths, not their product; the path is the
// optimal one whenever that lies within the bands. Empty when either
// sequence is empty or their dims differ.
std::vector<WarpStep> WarpPath(const FeatureSequence& a, const FeatureSequence& b,
                               const WarpOptions& options = {});
// The same path with both sequences read from files, in order: only a
// band's width of their frames is in memory at a time.
std::vector<WarpStep> WarpPath(const FeatureFile& a, const FeatureFile& b,
                               const WarpOptions& options = {});

// The Euclidean distance of two frames of `dims` values.
double FrameDistance(const float* x, const float* y, int dims);

// The summed distance of the frames `path` matches.
double PathCost(const FeatureSequence& a, const FeatureSequence& b,
                const std::vector<WarpStep>& path);
