/*
 * Holds a phrase list and the index of the current phrase, which is −1 until the first Move. Reset
 * replaces the list and clears that position.
 */
#include "PhraseNavigator.h"

void PhraseNavigator::Reset(std::vector<SampleRange> phrases)
{
    m_phrases = std::move(phrases);
    m_current = -1;
}

PhraseNavigator::Step PhraseNavigator::Move(int direction)
{
    const int count = static_cast<int>(m_phrases.size());
    if (count == 0)
        return Step::NoPhrases;
    if (m_current < 0) {
        m_current = 0;
        return Step::Moved;
    }
    // Any negative direction steps back; zero or positive steps on.
    const int next = m_current + (direction < 0 ? -1 : 1);
    if (next < 0)
        return Step::AtFirst;
    if (next >= count)
        return Step::AtLast;
    m_current = next;
    return Step::Moved;
}
