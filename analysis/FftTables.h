#pragma once

#include <utility>
#include <vector>

// Everything a transform of one size needs, built once per size and read-only
// afterwards: the sine table of MakeSineTable, the bit-reversal table and,
// per butterfly stage, its twiddle factors laid out contiguously.
struct FftTables {
    int n = 0;
    std::vector<double> sine;               // n + n/4 entries
    std::vector<int> bitReverse;            // n entries
    std::vector<std::pair<int, int>> swaps; // the pairs (i, j) with i < j = bitReverse[i]
    std::vector<double> stageCos;           // stage of span k: entries [k - 1, 2k - 1)
    std::vector<double> stageSin;           // same layout, forward sign
    std::vector<double> hammingWindow;      // n entries: 0.54 - 0.46 cos(2 pi i / (n - 1))
    // Twiddles of the self-sorting transform's radix-4 stages, stage after
    // stage (m = n/4, n/16, ...): six runs of m entries, cos and -sin of
    // 2 pi j p / 4m for j = 1, 2, 3 (the forward sign), each read in order.
    std::vector<double> radix4Twiddles;
};

// True for a power of two of at least 4 (the sizes the transform accepts).
bool IsTransformSize(int n);

// The shared tables for size n (IsTransformSize(n) must hold). Built on first
// use under a lock; the reference stays valid for the life of the process.
// Throws std::bad_alloc when they cannot be made.
const FftTables& TablesFor(int n);

// The in-place transform on prepared tables; same contract as Fft.
void FftWithTables(const FftTables& tables, double* re, double* im, bool inverse);

// The same for input already stored in bit-reversed order (element i at
// bitReverse[i]), which saves the permutation when the input is written
// anyway; the output is in natural order.
void FftOfPermuted(const FftTables& tables, double* re, double* im, bool inverse);

// The transform by the self-sorting (Stockham) scheme: natural order in and
// out, no permutation, sequential memory access; unscaled in both directions
// (the forward result is n times that of Fft). The same values as Fft within
// rounding, not bit for bit. workRe/workIm: n entries each.
void SelfSortingFft(const FftTables& tables, double* re, double* im, double* workRe, double* workIm,
                    bool inverse);

// The Hamming window value of ApplyWindow type 1 at position i of n.
double HammingWeight(int i, int n);
