/*
 * Holds the last graded result with the number of hint presses since it; keeping or forgetting a
 * result resets that count.
 */
#include "GradingSession.h"

#include <utility>

void GradingSession::Keep(GradedResult result)
{
    m_result = std::move(result);
    m_hintPresses = 0;
}

void GradingSession::Forget()
{
    m_result.reset();
    m_hintPresses = 0;
}

std::vector<int> GradingSession::Hints() const
{
    return m_result ? HintLetters(*m_result, m_hintPresses) : std::vector<int>();
}

GradingSession::Hint GradingSession::AskHint()
{
    if (!m_result)
        return Hint::NoCheck;
    // When one more press would reveal nothing new, the count is left unchanged.
    if (HintLetters(*m_result, m_hintPresses + 1) == HintLetters(*m_result, m_hintPresses))
        return Hint::AllShown;
    ++m_hintPresses;
    return Hint::OneMore;
}
