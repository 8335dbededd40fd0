/*
 * Tests FindPhrases, which splits a buffer of samples into phrases at pauses, and also
 * LevelEnvelope and QuietestRun. Synthetic bursts built from lists of Piece give exact sound
 * edges. Each expected phrase starts 50 ms before its first sound and ends 50 ms after its last,
 * clamped to the buffer, with 20 ms of tolerance. A further test runs the same check on speech
 * produced with espeak-ng.
 */
#include "PhraseFinder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "SpokenAudio.h"

namespace
{

// At 22,050 Hz, 0.05 s is about 1,103 samples, and a 10 ms level frame is 221 samples.
constexpr int kRate = 22050;

// A voiced burst: a 140 Hz tone with harmonics whose level rises and falls
// like a syllable, with a silent gap (a stop's closure) in its middle.
struct Piece {
    double seconds;
    bool sound;
};

// Concatenates the pieces into samples. Gaussian noise of level `noise` runs under every piece,
// from a generator seeded with 7, so every run builds the same buffer.
std::vector<double> Make(const std::vector<Piece>& pieces, double peak, double noise)
{
    std::vector<double> out;
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (const Piece& piece : pieces) {
        const int n = static_cast<int>(std::lround(piece.seconds * kRate));
        for (int i = 0; i < n; ++i) {
            double value = noise * gauss(random);
            if (piece.sound) {
                const double t = static_cast<double>(i) / kRate;
                // The tone is zeroed for 80 ms centred on the middle of the piece, where |t −
                // seconds/2| < 0.04 s.
                const double closure = std::fabs(t - piece.seconds / 2) < 0.04 ? 0.0 : 1.0;
                // The level envelope swings between 0.1 and 1.0 three times a second.
                const double shape = 0.55 + 0.45 * std::sin(2 * M_PI * 3.0 * t);
                double tone = 0;
                for (int h = 1; h <= 6; ++h)
                    tone += std::sin(2 * M_PI * 140.0 * h * t) / h;
                // The harmonic amplitudes 1/h for h = 1 to 6 sum to 2.45, so dividing by 2.5 keeps
                // the burst's magnitude below `peak`.
                value += peak * closure * shape * tone / 2.5;
            }
            out.push_back(value);
        }
    }
    return out;
}

// Where each sounding piece starts and ends, in seconds.
std::vector<std::pair<double, double>> SoundEdges(const std::vector<Piece>& pieces)
{
    std::vector<std::pair<double, double>> edges;
    // The edges come from the same piece lengths that Make uses, so the expected phrase bounds
    // line up with the generated sound.
    double t = 0;
    for (const Piece& piece : pieces) {
        if (piece.sound)
            edges.push_back({t, t + piece.seconds});
        t += piece.seconds;
    }
    return edges;
}

struct Case {
    const char* name;
    std::vector<Piece> pieces;
    double peak;
    double noise;
    // Indices into the sounding pieces: each expected phrase runs from the
    // start of its first piece to the end of its last.
    std::vector<std::pair<int, int>> phrases;
};

} // namespace

TEST(PhraseFinder, FindsPhrasesBetweenPausesAtAnyLevel)
{
    const std::vector<Piece> three = {{0.3, false},  {1.0, true}, {0.4, false}, {0.8, true},
                                      {0.25, false}, {1.2, true}, {0.5, false}};
    // The three sounding pieces last 1.0, 0.8 and 1.2 s, separated by pauses of 0.4 and 0.25 s.
    // Every level from peak 80 to peak 20,000 must give the same three phrases. Noise 200 against
    // 20,000 is 40 dB down, and 17 against 300 is about 25 dB down.
    const Case cases[] = {
        {"loud, clean", three, 20000, 0, {{0, 0}, {1, 1}, {2, 2}}},
        {"quiet, clean", three, 80, 0, {{0, 0}, {1, 1}, {2, 2}}},
        {"loud, noise 40 dB down", three, 20000, 200, {{0, 0}, {1, 1}, {2, 2}}},
        {"quiet, noise 25 dB down", three, 300, 17, {{0, 0}, {1, 1}, {2, 2}}},
        {"a gap under 200 ms does not split",
         {{0.2, false}, {0.9, true}, {0.15, false}, {0.9, true}, {0.3, false}},
         8000,
         5,
         {{0, 1}}},
        {"a short phrase joins the neighbour across the shorter pause",
         {{0.2, false},
          {1.0, true},
          {0.6, false},
          {0.2, true},
          {0.3, false},
          {1.0, true},
          {0.2, false}},
         8000,
         5,
         {{0, 0}, {1, 2}}},
        {"no silence at the ends",
         {{1.0, true}, {0.4, false}, {1.0, true}},
         8000,
         0,
         {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> samples = Make(c.pieces, c.peak, c.noise);
        const auto phrases = FindPhrases(samples.data(), samples.size(), kRate);
        const auto edges = SoundEdges(c.pieces);
        ASSERT_EQ(phrases.size(), c.phrases.size());
        for (std::size_t i = 0; i < phrases.size(); ++i) {
            // The start is clamped at zero and the end at the buffer length. This matters in "no
            // silence at the ends", where the 50 ms margins would fall outside the samples.
            const double start = std::max(0.0, edges[c.phrases[i].first].first - 0.050);
            const double end =
                std::min(edges[c.phrases[i].second].second + 0.050, samples.size() / double(kRate));
            EXPECT_NEAR(phrases[i].start / double(kRate), start, 0.020) << "phrase " << i;
            EXPECT_NEAR(phrases[i].end / double(kRate), end, 0.020) << "phrase " << i;
        }
    }
}

TEST(PhraseFinder, SilenceHasNoPhrasesAndASteadySoundIsOne)
{
    const std::vector<double> silence(kRate * 2, 0.0);
    EXPECT_TRUE(FindPhrases(silence.data(), silence.size(), kRate).empty());

    std::vector<double> steady(kRate * 2);
    for (std::size_t i = 0; i < steady.size(); ++i)
        steady[i] = 3000 * std::sin(2 * M_PI * 200.0 * i / kRate);
    const auto phrases = FindPhrases(steady.data(), steady.size(), kRate);
    // A steady 200 Hz tone with no pause gives one phrase covering exactly the whole buffer,
    // because both margins are clamped.
    ASSERT_EQ(phrases.size(), 1u);
    EXPECT_EQ(phrases[0].start, 0);
    EXPECT_EQ(phrases[0].end, static_cast<long long>(steady.size()));
    // A count of zero gives no phrases, even with a valid pointer.
    EXPECT_TRUE(FindPhrases(steady.data(), 0, kRate).empty());
}

TEST(PhraseFinder, EnvelopeTakesBlocksOfAnySize)
{
    const std::vector<double> samples = Make({{0.3, false}, {1.0, true}, {0.3, false}}, 5000, 3);
    LevelEnvelope whole(kRate);
    whole.Add(samples.data(), samples.size());
    whole.Finish();
    LevelEnvelope pieces(kRate);
    // The blocks of 997 samples never line up with the 221-sample frames. Identical mean squares
    // therefore require LevelEnvelope to carry partial frames across Add calls.
    for (std::size_t at = 0; at < samples.size(); at += 997)
        pieces.Add(samples.data() + at, std::min<std::size_t>(997, samples.size() - at));
    pieces.Finish();
    EXPECT_EQ(whole.MeanSquares(), pieces.MeanSquares());
    // 10 ms at 22,050 Hz is 220.5 samples, which becomes 221. At 10,000 Hz the frame is 100
    // samples, as the last test checks.
    EXPECT_EQ(whole.FrameLength(), 221);
}

// Phrases spoken by espeak-ng, joined with pauses: the stops, fricatives and
// word gaps inside a phrase must not split it.
TEST(PhraseFinder, NeverSplitsAWordOfSpeech)
{
    const std::vector<std::string> groups = {"the quick brown fox", "jumped over",
                                             "the lazy sleepy dog, at six"};
    std::vector<double> samples;
    std::vector<std::pair<long long, long long>> expected;
    int rate = 0;
    const std::size_t pause = 11025; // 0.5 s at 22,050 Hz
    // The lead-in is half a pause (0.25 s), so the first expected start minus 50 ms stays inside
    // the buffer.
    samples.assign(pause / 2, 0.0);
    for (const std::string& group : groups) {
        const long long start = static_cast<long long>(samples.size());
        const spoken::Audio audio = spoken::Trimmed(spoken::Speak(group));
        ASSERT_FALSE(audio.samples.empty()) << "espeak-ng did not speak " << group;
        rate = audio.sampleRate;
        samples.insert(samples.end(), audio.samples.begin(), audio.samples.end());
        // The expected span is exactly the inserted audio. The 50 ms margins are added when the
        // phrases are compared.
        expected.push_back({start, static_cast<long long>(samples.size())});
        samples.insert(samples.end(), pause, 0.0);
    }
    // The pause length and the margins below assume 22,050 Hz, so another rate would make the
    // expectations meaningless.
    ASSERT_EQ(rate, 22050);
    const auto phrases = FindPhrases(samples.data(), samples.size(), rate);
    ASSERT_EQ(phrases.size(), expected.size());
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        // The tolerance 0.02 × rate is 441 samples at 22,050 Hz.
        EXPECT_NEAR(phrases[i].start, expected[i].first - 0.05 * rate, 0.02 * rate);
        EXPECT_NEAR(phrases[i].end, expected[i].second + 0.05 * rate, 0.02 * rate);
    }
}

TEST(PhraseFinder, QuietestRunIsFoundWithinItsRange)
{
    // Ten frames of 100 samples with these levels (amplitudes).
    const std::vector<double> amplitudes = {9, 8, 1, 7, 2, 2, 9, 0.5, 9, 3};
    LevelEnvelope envelope(10000);
    // At 10,000 Hz each frame is 100 samples, so each Add below fills exactly one frame of
    // constant amplitude.
    ASSERT_EQ(envelope.FrameLength(), 100);
    for (double a : amplitudes) {
        const std::vector<double> frame(100, a);
        envelope.Add(frame.data(), frame.size());
    }
    envelope.Finish();
    struct Case {
        FrameRange within;
        std::size_t length;
        std::size_t first;
    };
    const Case cases[] = {
        {{0, 10}, 2, 4},   // 2 + 2 beats 0.5 and its loud neighbours
        {{0, 10}, 1, 7},   // the single quietest frame
        {{0, 7}, 1, 2},    // the range leaves out frame 7
        {{8, 40}, 1, 9},   // a range past the end is clamped
        {{3, 4}, 2, 3},    // shorter than the run: what exists
        {{12, 15}, 2, 12}, // nothing there
    };
    // The result is the index of the first frame of the quietest run. When the range holds no
    // frames, as in 12 to 15, the start of the range is returned.
    for (const Case& c : cases)
        EXPECT_EQ(QuietestRun(envelope, c.within, c.length), c.first)
            << c.within.first << ".." << c.within.end << " x" << c.length;
}
