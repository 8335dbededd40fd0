/*
 * Implements the scheduler that the header declares. The constructor derives F from w[20] once,
 * and the retrievability and interval formulas share it. First seeds a card's stability from one
 * of w[0] to w[3] and its difficulty from the initial-difficulty formula. Next chooses the
 * same-day, lapse or recall formula for stability by the elapsed days and the rating, clamps the
 * result, and updates difficulty in every case. IntervalDays turns the unrounded interval into the
 * whole-day value the queue stores.
 */
#include "Fsrs.h"

#include <algorithm>
#include <cmath>

namespace
{

double ClampDifficulty(double difficulty)
{
    return std::clamp(difficulty, 1.0, 10.0);
}

double ClampStability(double stability)
{
    return std::clamp(stability, Fsrs::kMinStability, Fsrs::kMaxStability);
}

// The enum's values 1 to 4 are the grade G of the formulas.
double Grade(Rating rating)
{
    return static_cast<double>(static_cast<int>(rating));
}

} // namespace

Fsrs::Fsrs(const FsrsParameters& parameters)
    : m_parameters(parameters), m_factor(std::pow(0.9, -1.0 / parameters.w[20]) - 1.0)
{
}

double Fsrs::Retrievability(double elapsedDays, double stability) const
{
    // The floor on stability prevents division by zero. Negative elapsed days count as 0, which
    // gives R = 1.
    const double s = std::max(stability, kMinStability);
    return std::pow(1.0 + m_factor * std::max(elapsedDays, 0.0) / s, -m_parameters.w[20]);
}

double Fsrs::Interval(double stability) const
{
    const double r = m_parameters.desiredRetention;
    // With r = 0.9 the bracket equals F, so the interval is S itself; a higher r gives a shorter
    // interval.
    return std::max(stability, kMinStability) / m_factor *
           (std::pow(r, -1.0 / m_parameters.w[20]) - 1.0);
}

int Fsrs::IntervalDays(double stability) const
{
    const double days = std::round(Interval(stability));
    // The negated test also sends NaN here, along with intervals that round to 0; for example an
    // interval of 0.3 days becomes 1 day.
    if (!(days >= 1.0))
        return 1;
    // The comparison is made in double before the cast, so a huge interval never overflows the
    // int.
    return days >= kMaxIntervalDays ? kMaxIntervalDays : static_cast<int>(days);
}

double Fsrs::InitialDifficulty(Rating rating) const
{
    const auto& w = m_parameters.w;
    // This value is left unclamped; for G = 1 it is w4 - 1 + 1 = w4.
    return w[4] - std::exp(w[5] * (Grade(rating) - 1.0)) + 1.0;
}

MemoryState Fsrs::First(Rating rating) const
{
    // The rating picks the initial stability: Again reads w[0] and Easy reads w[3].
    return {ClampStability(m_parameters.w[static_cast<int>(rating) - 1]),
            ClampDifficulty(InitialDifficulty(rating))};
}

double Fsrs::NextDifficulty(double difficulty, Rating rating) const
{
    const auto& w = m_parameters.w;
    // Good gives delta 0, Again gives +2·w6 and Easy gives -w6. The factor (10 - D) / 9 shrinks an
    // increase towards zero as D nears 10.
    const double delta = -w[6] * (Grade(rating) - 3.0);
    const double damped = difficulty + delta * (10.0 - difficulty) / 9.0;
    // Mean reversion towards the difficulty of a first "easy" (unclamped).
    return ClampDifficulty(w[7] * InitialDifficulty(Rating::Easy) + (1.0 - w[7]) * damped);
}

double Fsrs::RecallStability(const MemoryState& state, double retrievability, Rating rating) const
{
    const auto& w = m_parameters.w;
    const double hardPenalty = rating == Rating::Hard ? w[15] : 1.0;
    const double easyBonus = rating == Rating::Easy ? w[16] : 1.0;
    const double s = state.stability;
    // With R = 1 the term e^(w10·0) - 1 is 0, so S' = S and an immediate review adds nothing. A
    // lower R gives a larger gain.
    return s * (std::exp(w[8]) * (11.0 - state.difficulty) * std::pow(s, -w[9]) *
                    (std::exp(w[10] * (1.0 - retrievability)) - 1.0) * hardPenalty * easyBonus +
                1.0);
}

double Fsrs::LapseStability(const MemoryState& state, double retrievability) const
{
    const auto& w = m_parameters.w;
    const double s = state.stability;
    const double lapse = w[11] * std::pow(state.difficulty, -w[12]) *
                         (std::pow(s + 1.0, w[13]) - 1.0) *
                         std::exp(w[14] * (1.0 - retrievability));
    // When w17·w18 > 0, as with the defaults, the cap s / e^(w17·w18) lies below s, so a lapse
    // never raises stability.
    return std::min(lapse, s / std::exp(w[17] * w[18]));
}

double Fsrs::SameDayStability(double stability, Rating rating) const
{
    const auto& w = m_parameters.w;
    double increase = std::exp(w[17] * (Grade(rating) - 3.0 + w[18])) * std::pow(stability, -w[19]);
    // Hard and above go through this floor, which keeps the stability from falling. Only Again can
    // take the increase below 1.
    if (rating >= Rating::Hard)
        increase = std::max(increase, 1.0);
    return stability * increase;
}

MemoryState Fsrs::Next(const MemoryState& state, int elapsedDays, Rating rating) const
{
    double stability;
    // A whole-day count of 0 or less means the same day. Difficulty is still updated below.
    if (elapsedDays <= 0) {
        stability = SameDayStability(state.stability, rating);
    } else {
        const double r = Retrievability(elapsedDays, state.stability);
        stability =
            rating == Rating::Again ? LapseStability(state, r) : RecallStability(state, r, rating);
    }
    // The difficulty update reads the old difficulty, the same value the stability formulas used
    // above.
    return {ClampStability(stability), NextDifficulty(state.difficulty, rating)};
}
