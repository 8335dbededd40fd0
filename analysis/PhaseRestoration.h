#pragma once

// Wideband phase restoration: the restored power spectrum of a frame, the
// conversion of plain and restored spectra (or whole maps) to decibels, and
// the per-frame level alignment of the restored map.

// The sub-band settings the program uses: a 4-point sliding transform whose
// bins 0 (4-sample average) and 1 (difference two samples apart) are kept.
constexpr int kSubSize = 4;
constexpr int kSubFirstBin = 0;
constexpr int kSubLastBin = 1;

// Restores one frame of n raw sample values (not scaled to +-1):
//  - a frame whose samples span less than 5 is silent: out[k] = -1 for k < n/2;
//  - otherwise the Hamming-windowed spectrum (forward transform scaled by 1/n)
//    is flattened to about unit magnitude, bins below noise * (strongest
//    non-DC bin) kept small, the DC bin removed; the flattened signal is split
//    by a sliding subSize-point transform, and out[k] (k < n/2) is the sum of
//    the Hamming-window power spectra of the sub-bands first..last, sub-band 0
//    weighted 0.5 and out[0] = 0.
// out[n/2 .. n-1] mirrors the lower half (out[n - k] = out[k]), as the
// spectrum of a real signal does; a silent frame leaves it 0. re and im
// (n entries each) are work arrays that may be overwritten. *half is set to
// n/2. Each thread keeps its own work storage between calls (nothing is
// allocated or locked once a thread has restored a frame of that size), so
// frames may be restored on several threads at once. Returns false, and
// changes nothing, unless n and subSize are powers of two of at least 4 with subSize <= min(n, 64)
// and 0 <= first <= last < subSize; also false when the work arrays cannot be allocated.
bool RestoreFrame(const double* frame, double* re, double* im, int n, int subSize, int last,
                  int first, double* out, int* half, double noise);

// Plain and restored powers (count values each, a frame of bins or a whole map)
// to decibels on one scale:
//  - plain: divided by its peak in place, plainDb = 20 log10 of it, empty bins
//    at the weakest level present (as ToPeakDecibels);
//  - restored: a value v > 0 is mapped to peak^(v / restoredPeak) and then
//    taken relative to its largest, so the restored peak lands on 0 dB and
//    the restored levels spread over the plain peak's decibel span; values
//    <= 0 (silent frames, the DC bin) take the weakest restored level.
// Afterwards plain holds the powers relative to their peak and restored the
// exponents ln(plain peak) * v / (restored peak) (values <= 0 unchanged).
// Null arrays or count < 1: nothing is done. Large counts are converted on
// `threads` threads (0: one per core); the result does not depend on the
// thread count.
void ConvertToDecibels(double* plain, double* plainDb, double* restored, double* restoredDb,
                       int count, int threads = 1);

// For each of `frames` rows of `bins` values: shifts bins 1 .. bins-1 of the
// restored dB row so its mean equals the mean of the plain dB row over the same
// bins, and clips the result at 0 dB. Bin 0 is left as it is; bins < 2 changes
// nothing.
void AlignRestoredLevels(const double* plainDbMap, double* restoredDbMap, int frames, int bins,
                         int threads = 1);

// ConvertToDecibels over whole maps of `frames` rows of `bins` values, then
// AlignRestoredLevels, in one sweep over memory: each row is aligned while
// it is still in the cache. The same dB maps as the two calls; the linear
// by-products are not kept. A dB map may be the very map it is converted
// from (plainDbMap == plainMap, restoredDbMap == restoredMap), so that the
// conversion needs no memory beyond the two maps; otherwise the plain and
// restored maps are only read. When
// frameLevels (`frames` entries) is given, frameLevels[f] is the sum over
// bins 1 .. bins-1 of row f of 10^(plain dB / 20), the plain level as a
// ratio to the peak (what the frame power of the tracks adds up), taken
// from the linear values at hand instead of from the decibels.
void ConvertAndAlignMaps(const double* plainMap, double* plainDbMap, const double* restoredMap,
                         double* restoredDbMap, int frames, int bins, int threads = 1,
                         double* frameLevels = nullptr);
