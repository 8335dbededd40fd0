/*
 * Tests RefinePitch, which turns the frame-by-frame pitch track of the span analysis into finer
 * estimates, and FoldOctaveJumps. Synthetic voices with known pitch curves are written to a WAV
 * file and passed through LoadForAnalysis, AnalyseSpan, FinishSpanAnalysis and ComputeTracks in
 * that order. The refined track is then compared in semitones with the true pitch at each frame
 * centre.
 */
#include "PitchRefiner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "AnalysisParameters.h"
#include "PitchTracks.h"
#include "SpanAnalysis.h"
#include "TestAudio.h"

namespace
{

constexpr int kRate = 44100;

double Semitones(double hz)
{
    // Semitones above 100 Hz; 200 Hz gives 12. Only differences between values are used, so the
    // reference cancels out.
    return 12.0 * std::log2(hz / 100.0);
}

// A voice-like sound: harmonics falling 6 dB per octave, whose pitch follows
// `hz` (a function of seconds).
std::vector<int16_t> Voice(const std::function<double(double)>& hz, double seconds)
{
    const int count = static_cast<int>(seconds * kRate);
    std::vector<int16_t> samples(count);
    double phase = 0.0;
    for (int i = 0; i < count; ++i) {
        // The phase is accumulated sample by sample, so a changing pitch stays continuous instead
        // of jumping as sin(2π·f(t)·t) would.
        phase += 2.0 * M_PI * hz(static_cast<double>(i) / kRate) / kRate;
        double value = 0.0;
        for (int h = 1; h <= 10; ++h)
            value += std::sin(h * phase) / h;
        // The ten harmonics sum to at most about 2.93, so the scaled value stays below about
        // 17,600, inside the int16 range.
        samples[i] = static_cast<int16_t>(std::lround(6000.0 * value));
    }
    return samples;
}

struct Analysed {
    CWavPara wave;
    CWorkMemory memory;
};

void Analyse(const std::vector<int16_t>& samples, Analysed& out)
{
    testaudio::WavHeader header;
    header.sampleRate = kRate;
    const testaudio::TempFile file(testaudio::WavBytes(header, samples));
    ASSERT_TRUE(testaudio::LoadForAnalysis(file.Path(), out.wave, out.memory));
    AnalyseSpan(
        out.memory, kLessonNoiseParameter, [](int) {}, [] { return false; }, 1);
    FinishSpanAnalysis(out.memory, 1);
    ComputeTracks(out.memory, kRate, 1);
}

// The pitch at the centre of frame i.
double TrueHz(const std::function<double(double)>& hz, const CWorkMemory& memory, int i)
{
    // Frame i starts at i × m_interval samples. Its centre lies half an m_ssftSize later, and
    // dividing by the rate gives seconds.
    return hz((i * memory.m_interval + memory.m_ssftSize / 2.0) / kRate);
}

} // namespace

TEST(PitchRefiner, IsFinerThanTheBinQuantisedTrack)
{
    struct Case {
        const char* name;
        std::function<double(double)> hz;
    };
    const Case cases[] = {
        {"steady 123.4 Hz", [](double) { return 123.4; }},
        {"steady 187.7 Hz", [](double) { return 187.7; }},
        {"steady 262.9 Hz", [](double) { return 262.9; }},
        {"glide 120 to 210 Hz", [](double t) { return 120.0 + 60.0 * t; }},
        {"fall-rise", [](double t) { return 170.0 + 40.0 * std::cos(2.0 * M_PI * t / 1.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analysed a;
        Analyse(Voice(c.hz, 1.5), a);
        const std::vector<double> refined = RefinePitch(a.memory, kRate);
        ASSERT_EQ(static_cast<int>(refined.size()), a.memory.m_repeatTimes);
        double worstCoarse = 0.0;
        double worstRefined = 0.0;
        int voiced = 0;
        for (int i = 0; i < a.memory.m_repeatTimes; ++i) {
            const double coarse = a.memory.m_pitchTrack[i];
            // Refinement must neither voice nor unvoice a frame; it only moves the pitch of voiced
            // frames.
            EXPECT_EQ(refined[i] > 0.0, coarse > 0.0) << "frame " << i;
            if (coarse <= 0.0)
                continue;
            ++voiced;
            const double truth = Semitones(TrueHz(c.hz, a.memory, i));
            worstCoarse = std::max(worstCoarse, std::fabs(Semitones(coarse) - truth));
            worstRefined = std::max(worstRefined, std::fabs(Semitones(refined[i]) - truth));
        }
        EXPECT_GT(voiced, a.memory.m_repeatTimes * 9 / 10);
        // The refined pitch must stay within 0.15 semitone of the truth, whatever error the coarse
        // track had.
        EXPECT_LT(worstRefined, 0.15) << "coarse was off by up to " << worstCoarse;
    }
}

TEST(PitchRefiner, FoldsOctaveJumpsTowardsTheFramesAround)
{
    std::vector<double> pitch = {0, 150, 152, 304, 155, 78, 157, 0, 0, 160, 161};
    FoldOctaveJumps(pitch);
    // 304 is an octave above its neighbours 152 and 155, so it is halved to 152. 78 is an octave
    // below 155 and 157, so it is doubled to 156. Zeros stay unvoiced.
    const std::vector<double> expected = {0, 150, 152, 152, 155, 156, 157, 0, 0, 160, 161};
    ASSERT_EQ(pitch.size(), expected.size());
    for (std::size_t i = 0; i < pitch.size(); ++i)
        EXPECT_NEAR(pitch[i], expected[i], 1e-9) << i;

    // 225/150 is 1.5, about 7 semitones, far from 12, so the value is left unchanged.
    std::vector<double> fifth = {150, 150, 225, 150, 150}; // 7 semitones: a real leap
    FoldOctaveJumps(fifth);
    EXPECT_EQ(fifth[2], 225);
}

TEST(PitchRefiner, LeavesUnvoicedAndDegenerateInputAlone)
{
    const double map[6] = {-10, -5, -10, -10, -5, -10};
    const double none[2] = {0, 0};
    // The raw overload takes two frames of three bins. With zero pitch in both frames, both
    // results stay zero.
    EXPECT_EQ(RefinePitch(map, 2, 3, none, 10.0), (std::vector<double>{0, 0}));
    const double some[2] = {10, 10};
    EXPECT_EQ(RefinePitch(map, 2, 2, some, 10.0), (std::vector<double>{0, 0}));
    // A default CWorkMemory yields an empty vector rather than frames of zero.
    EXPECT_TRUE(RefinePitch(CWorkMemory(), 44100).empty());
}
