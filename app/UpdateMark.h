#pragma once

// Keeps a reentrancy mark set for the length of a scope: a progress
// dialog's update dispatches events, and a handler reached from inside it
// must not act as if the update had returned.
class UpdateMark
{
public:
    explicit UpdateMark(bool& mark) : m_mark(mark) { m_mark = true; }
    ~UpdateMark() { m_mark = false; }
    UpdateMark(const UpdateMark&) = delete;
    UpdateMark& operator=(const UpdateMark&) = delete;

private:
    bool& m_mark;
};
