#pragma once

#include <vector>

#include "PhraseFinder.h"

// Steps through a recording's phrases. Before the first step no phrase is
// current, and either step takes the first one; at either end a step stays
// where it is and says so.
class PhraseNavigator
{
public:
    void Reset(std::vector<SampleRange> phrases);

    enum class Step { Moved, AtFirst, AtLast, NoPhrases };
    // Moves one phrase back (-1) or on (+1).
    Step Move(int direction);

    bool HasCurrent() const { return m_current >= 0; }
    int CurrentIndex() const { return m_current; }
    const SampleRange& Current() const { return m_phrases[static_cast<std::size_t>(m_current)]; }
    const std::vector<SampleRange>& Phrases() const { return m_phrases; }

private:
    std::vector<SampleRange> m_phrases;
    int m_current = -1;
};
