#pragma once

// Radix-2 FFT and the small spectral helpers every analysis path is built
// from. All values are doubles; arrays are plain pointers with a count.
// Nothing here keeps mutable state between calls: the per-size tables are
// built once, under a lock, and only read afterwards, so every function may
// run on several threads at once (on different arrays).

// Fills table[0 .. n + n/4 - 1] with sin(2*pi*i/n), built by a rotation
// recurrence (one sine and one square root per table); entry i + n/4 is
// cos(2*pi*i/n). n: a power of two of at least 4.
void MakeSineTable(int n, double* table);

// Fills table[0 .. n - 1] with the bit-reversed index of each position.
void MakeBitReverseTable(int n, int* table);

// In-place complex FFT of re/im (n entries each). inverse == 0: forward,
// X[k] = (1/n) * sum x[m] e^(-2 pi i k m / n); otherwise the unscaled inverse.
// Returns 0 when done, 1 when the tables could not be made, 2 when n is not a
// power of two of at least 4 (the arrays are unchanged in both failure cases).
int Fft(double* re, double* im, int n, int inverse);

// power[k] = re^2 + im^2 and phase[k] = its angle in (-pi, pi] (0 where the
// power is at most 1e-16), for k < n. *half is set to n/2.
void PowerAndPhase(const double* re, const double* im, double* power, double* phase, int n,
                   int* half);

// Window types of ApplyWindow.
enum WindowType { kHammingWindow = 1, kHannWindow = 2, kBlackmanWindow = 3 };

// Multiplies a[0 .. n-1] in place by the window of the given type, with
// theta = 2*pi*i/(n-1) so both ends get the same weight. Other types (and
// n < 2) leave the array unchanged.
void ApplyWindow(double* a, int n, int type);

// Levels relative to the strongest bin: p is divided by its peak in place
// (a peak <= 0 counts as 1), db[i] = 20*log10(p[i]), and empty bins (p <= 0)
// get the level of the weakest non-empty one (0 dB when there is none).
void ToPeakDecibels(double* p, double* db, int count);
