#pragma once

#include <array>

// The Free Spaced Repetition Scheduler, version 6 (FSRS-6): a lesson's memory
// as a stability S (days until the chance of recall falls to 90 %) and a
// difficulty D (1 ... 10), updated by each review's rating.
//
// The formulas and the 21 default parameters are those the FSRS project
// publishes: "The Algorithm" page of the open-spaced-repetition/fsrs4anki wiki
// (section FSRS-6), the same as its reference implementations. With
// G the rating (1 again, 2 hard, 3 good, 4 easy), t the whole days since the
// last review, r the desired retention and F = 0.9^(-1/w20) - 1:
//   R(t, S)     = (1 + F t / S)^(-w20)                  retrievability
//   I(r, S)     = S / F (r^(-1/w20) - 1)                interval in days
//   S0(G)       = w[G-1],  D0(G) = w4 - e^(w5 (G-1)) + 1
//   D'          = w7 D0(4) + (1 - w7) (D + dD (10 - D) / 9),  dD = -w6 (G - 3)
//   recall      S' = S (e^w8 (11 - D) S^-w9 (e^(w10 (1 - R)) - 1) h b + 1),
//               h = w15 when G = 2, b = w16 when G = 4, else 1
//   lapse       S' = min(w11 D^-w12 ((S + 1)^w13 - 1) e^(w14 (1 - R)),
//                        S / e^(w17 w18))
//   same day    S' = S e^(w17 (G - 3 + w18)) S^-w19, at least S when G >= 2
// D is kept in [1, 10] and S in [0.001, 36500]. A review on the day of the
// previous one (t = 0) uses the same-day formula; difficulty changes alike.
// Only a same-day "again" lowers stability: "hard" keeps at least S, as in
// the project's own implementations (fsrs-rs, which Anki uses, and ts-fsrs).
struct FsrsParameters {
    static constexpr std::array<double, 21> kDefaultWeights = {
        0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
        1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

    std::array<double, 21> w = kDefaultWeights;
    // The chance of recall at which a review falls due, 0 < r < 1.
    double desiredRetention = 0.9;
};

enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct MemoryState {
    double stability = 0;  // days
    double difficulty = 0; // 1 ... 10
};

class Fsrs
{
public:
    static constexpr double kMinStability = 0.001;
    static constexpr double kMaxStability = 36500;
    static constexpr int kMaxIntervalDays = 36500;

    explicit Fsrs(const FsrsParameters& parameters = FsrsParameters());

    // The state a card starts with when its first review is rated `rating`.
    MemoryState First(Rating rating) const;
    // The state after a review rated `rating`, `elapsedDays` whole days after
    // the previous one (0: the same day).
    MemoryState Next(const MemoryState& state, int elapsedDays, Rating rating) const;

    // The chance of recall `elapsedDays` days after a review that left `stability`.
    double Retrievability(double elapsedDays, double stability) const;
    // The days until the chance of recall falls to the desired retention,
    // unrounded.
    double Interval(double stability) const;
    // The interval the queue uses: I rounded to whole days, at least 1 and at
    // most kMaxIntervalDays, with no fuzz.
    int IntervalDays(double stability) const;

    const FsrsParameters& Parameters() const { return m_parameters; }

private:
    double InitialDifficulty(Rating rating) const;
    double NextDifficulty(double difficulty, Rating rating) const;
    double RecallStability(const MemoryState& state, double retrievability, Rating rating) const;
    double LapseStability(const MemoryState& state, double retrievability) const;
    double SameDayStability(double stability, Rating rating) const;

    FsrsParameters m_parameters;
    double m_factor; // F = 0.9^(-1/w20) - 1
};
