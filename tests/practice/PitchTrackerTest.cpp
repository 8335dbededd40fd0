/*
 * Checks TrackPitch on synthetic glides with a known pitch, on silence and noise, and against
 * Praat's autocorrelation pitch on synthesized speech when espeak-ng, sox and praat can be run.
 * Tone builds harmonic glides whose true frequency at any moment follows from the glide formula,
 * so each frame is scored in cents against an exact value; Cents is the shared measure. PraatPitch
 * writes a Praat script beside the WAV, runs it and reads back a map from centisecond time to Hz,
 * which the last test lines up with the tracker's frames by index. Temporary files carry the
 * process id.
 */
#include "PitchTracker.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "SpokenAudio.h"

namespace
{

double Cents(double hz, double reference)
{
    // Positive when hz is above reference, 100 cents to a semitone: 220 Hz against 200 Hz gives
    // about 165 cents.
    return 1200.0 * std::log2(hz / reference);
}

// A voice-like tone: harmonics h = 1 .. 12 of a pitch gliding from `fromHz`
// to `toHz` over `seconds`, harmonic h at amplitude weights[h - 1].
std::vector<float> Tone(double fromHz, double toHz, double seconds, int rate,
                        const std::vector<double>& weights)
{
    // Truncates, so one second at 16000 Hz gives exactly 16000 samples.
    const std::size_t count = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(count);
    double phase = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        // Exponential glide: the ratio between neighbouring samples is constant, so pitch moves
        // evenly in octaves; from 150 to 300 Hz the midpoint is about 212 Hz, not 225.
        const double hz = fromHz * std::pow(toHz / fromHz, static_cast<double>(i) / count);
        // The phase is accumulated sample by sample instead of computed from hz times time, so the
        // changing frequency produces no jumps in the waveform.
        phase += 2.0 * M_PI * hz / rate;
        double value = 0.0;
        // Harmonics at or above half the sample rate are left out, so a 480 Hz tone at 44100 Hz
        // keeps only harmonics below 22050 Hz and none fold back as aliases.
        for (std::size_t h = 1; h <= weights.size(); ++h)
            if (hz * h < rate / 2.0)
                value += weights[h - 1] * std::sin(h * phase);
        // With Falling(12) the weights sum to about 3.1, so peaks stay near 0.31; the
        // strong-second case sums to about 5.6, still below full scale.
        samples[i] = static_cast<float>(0.1 * value);
    }
    return samples;
}

// Weights 1/h, so three harmonics give 1, 0.5 and about 0.333, a spectrum falling like a
// sawtooth's.
std::vector<double> Falling(std::size_t harmonics)
{
    std::vector<double> weights;
    for (std::size_t h = 1; h <= harmonics; ++h)
        weights.push_back(1.0 / h);
    return weights;
}

TEST(PitchTrackerTest, FollowsTonesAcrossTheRangeAndHoldsTheOctave)
{
    struct Case {
        const char* name;
        double fromHz, toHz;
        int rate;
        std::vector<double> weights;
    };
    std::vector<double> strongSecond = Falling(12);
    // Index 1 is the second harmonic; a tracker that follows the strongest peak would report 180
    // Hz here instead of 90 Hz.
    strongSecond[1] = 3.0; // the second harmonic three times the first
    std::vector<double> noFundamental = Falling(12);
    // With the fundamental removed the tracker still has to report 110 Hz from the harmonic
    // spacing, not 220 Hz.
    noFundamental[0] = 0.0;
    const std::vector<Case> cases = {
        {"72 Hz, lowest male", 72.0, 76.0, 16000, Falling(12)},
        {"a low voice dipping from 75 to 62 Hz", 75.0, 62.0, 16000, Falling(12)},
        {"90 Hz falling to 80", 90.0, 80.0, 44100, Falling(12)},
        {"90 Hz, second harmonic strongest", 90.0, 95.0, 22050, strongSecond},
        {"110 Hz without its fundamental", 110.0, 120.0, 16000, noFundamental},
        {"a rise of an octave, 150 to 300 Hz", 150.0, 300.0, 44100, Falling(12)},
        {"480 Hz, a child", 470.0, 490.0, 44100, Falling(6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double seconds = 1.0;
        const std::vector<float> tone = Tone(c.fromHz, c.toHz, seconds, c.rate, c.weights);
        const PitchTrack track = TrackPitch(tone.data(), tone.size(), c.rate);
        // One second has to give 100 frames, which fixes the 10 ms frame spacing the rest of the
        // test relies on.
        ASSERT_EQ(track.Frames(), 100u);
        int inner = 0, right = 0;
        // Five frames at each end are left out of the count, leaving 90 inner frames.
        for (std::size_t i = 5; i + 5 < track.Frames(); ++i) {
            ++inner;
            const double expected =
                c.fromHz * std::pow(c.toHz / c.fromHz, track.FrameTime(i) / seconds);
            // An unvoiced frame, reported as 0 Hz, counts as wrong.
            if (track.hz[i] > 0.0 && std::fabs(Cents(track.hz[i], expected)) < 20.0)
                ++right;
        }
        // Integer arithmetic: 90 * 98 / 100 = 88, so at most two of the 90 inner frames may miss.
        EXPECT_GE(right, inner * 98 / 100);
    }
}

TEST(PitchTrackerTest, SilenceAndNoiseAreUnvoiced)
{
    const int rate = 16000;
    // Two seconds of Gaussian noise; the fixed seed makes every run see the same samples.
    std::vector<float> noise(2 * rate);
    std::mt19937 random(7);
    std::normal_distribution<float> gauss(0.0f, 0.1f);
    for (float& s : noise)
        s = gauss(random);
    struct Case {
        const char* name;
        std::vector<float> samples;
    };
    const std::vector<Case> cases = {{"digital silence", std::vector<float>(2 * rate, 0.0f)},
                                     {"white noise", noise}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PitchTrack track = TrackPitch(c.samples.data(), c.samples.size(), rate);
        EXPECT_EQ(track.Frames(), 200u);
        // Up to 4 of the 200 frames may come out voiced.
        EXPECT_LE(track.VoicedFrames(), 4u);
    }
    // No samples, or a sample rate of zero, gives an empty track instead of frames.
    EXPECT_EQ(TrackPitch(noise.data(), 0, rate).Frames(), 0u);
    EXPECT_EQ(TrackPitch(noise.data(), noise.size(), 0).Frames(), 0u);
}

// Praat's To Pitch (ac), floorHz-500 Hz, every 10 ms: seconds -> Hz of the
// frames it calls voiced. Empty when praat is missing.
std::map<long, double> PraatPitch(const std::string& wav, int floorHz)
{
    // The script and its output file are named after the WAV, so different inputs do not share
    // files.
    const std::string stem = wav + "-praat";
    {
        // The inner scope closes the stream, flushing the script to disk before praat reads it.
        std::ofstream script(stem + ".praat");
        // Time step 0.01 s and ceiling 500 Hz match the tracker's spacing and range; only frames
        // with a defined pitch are written, one "time hz" line each.
        script << "s = Read from file: \"" << wav << "\"\n"
               << "p = To Pitch (ac): 0.01, " << floorHz
               << ", 15, \"no\", 0.03, 0.45, 0.01, 0.35, 0.14, 500\n"
               << "n = Get number of frames\n"
               << "writeFile: \"" << stem << ".txt\", \"\"\n"
               << "for i to n\n"
               << "  t = Get time from frame number: i\n"
               << "  f = Get value in frame: i, \"Hertz\"\n"
               << "  if f <> undefined\n"
               << "    appendFileLine: \"" << stem << ".txt\", fixed$(t, 4), \" \", fixed$(f, 3)\n"
               << "  endif\n"
               << "endfor\n";
    }
    std::map<long, double> frames;
    // If praat cannot be run the map stays empty, which the caller takes to mean praat is missing.
    if (spoken::Run({"praat", "--run", stem + ".praat"})) {
        std::ifstream in(stem + ".txt");
        double t = 0.0, hz = 0.0;
        while (in >> t >> hz)
            frames[std::lround(t * 100.0)] = hz;
    }
    std::filesystem::remove(stem + ".praat");
    std::filesystem::remove(stem + ".txt");
    return frames;
}

// Frames both call voiced more than 50 cents from Praat, on male, female and
// low voices: at most 5 %. Praat reads voices that go below 75 Hz with a 60 Hz
// floor; where it puts a frame more than 1.5 octaves from its own median (the
// creak at the end of a low voice, read at a formant) it is no reference.
TEST(PitchTrackerTest, AgreesWithPraatOnMaleFemaleAndLowVoices)
{
    const std::string stem =
        (std::filesystem::temp_directory_path() / ("pitch-" + std::to_string(::getpid()))).string();
    struct Case {
        const char* name;
        std::vector<std::string> speak; // espeak-ng options
        std::vector<std::string> effects;
        // Voices pushed below 75 Hz override this with 60 Hz, as the low-male cases do.
        int praatFloorHz = 75;
    };
    const std::vector<Case> cases = {
        {"male", {"-v", "en-us+m3"}, {}},
        {"female", {"-v", "en-us+f2"}, {}},
        {"female, klatt", {"-v", "en+f4", "-p", "70"}, {}},
        {"low male, about 75 Hz", {"-v", "en-gb+m1", "-p", "30"}, {"pitch", "-300"}, 60},
        {"low male, about 70 Hz", {"-v", "en-us+m1"}, {"pitch", "-600"}, 60},
    };
    const std::string text = "Could you tell me where the nearest station is? I would like to go.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command = {"espeak-ng", "-w", stem + "-raw.wav"};
        command.insert(command.end(), c.speak.begin(), c.speak.end());
        command.push_back(text);
        std::vector<std::string> change = {"sox", stem + "-raw.wav", stem + ".wav"};
        change.insert(change.end(), c.effects.begin(), c.effects.end());
        if (!spoken::Run(command) || !spoken::Run(change))
            GTEST_SKIP() << "espeak-ng or sox is missing";
        const std::map<long, double> reference = PraatPitch(stem + ".wav", c.praatFloorHz);
        if (reference.empty())
            GTEST_SKIP() << "praat is missing";
        std::vector<double> values;
        for (const auto& frame : reference)
            values.push_back(frame.second);
        // A partial sort is enough to place the middle value; for an even count this takes the
        // upper of the two middle values.
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        const double median = values[values.size() / 2];
        const spoken::Audio audio = spoken::ReadWav(stem + ".wav");
        const PitchTrack track =
            TrackPitch(audio.samples.data(), audio.samples.size(), audio.sampleRate);
        int both = 0, gross = 0;
        for (const auto& [centiseconds, hz] : reference) {
            // Praat's centisecond key is used directly as the tracker's frame index.
            const std::size_t i = static_cast<std::size_t>(centiseconds);
            // Frames past the track's end, unvoiced for the tracker, or more than 1.5 octaves from
            // Praat's median are skipped; with a 120 Hz median only 42 .. 339 Hz stays.
            if (i >= track.Frames() || track.hz[i] <= 0.0 ||
                std::fabs(std::log2(hz / median)) > 1.5)
                continue;
            ++both;
            if (std::fabs(Cents(track.hz[i], hz)) > 50.0)
                ++gross;
        }
        // At least 100 compared frames, so the 5 % limit is not judged on a handful.
        EXPECT_GE(both, 100);
        // Integer limit: with 240 shared frames up to 12 may be off by more than 50 cents.
        EXPECT_LE(gross, both * 5 / 100) << gross << " of " << both;
    }
    // Only the WAV files are left to remove here; PraatPitch deletes its own script and output.
    for (const char* suffix : {"-raw.wav", ".wav"})
        std::filesystem::remove(stem + suffix);
}

} // namespace
