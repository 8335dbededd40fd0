#pragma once

#include <optional>
#include <string>
#include <utility>

// What an operation that can fail gives back: the value it made, or the
// problem, one line of UTF-8 saying which file and why, for the caller to
// show as it is. It tests true when the operation succeeded.
template <typename T> class Outcome
{
public:
    Outcome(T value) : m_value(std::move(value)) {}
    static Outcome Failed(std::string problem)
    {
        Outcome failed;
        failed.m_problem = std::move(problem);
        return failed;
    }

    explicit operator bool() const { return m_value.has_value(); }
    const T& operator*() const { return *m_value; }
    const T* operator->() const { return &*m_value; }
    // Empty when the operation succeeded.
    const std::string& Problem() const { return m_problem; }

private:
    Outcome() = default;
    std::optional<T> m_value;
    std::string m_problem;
};

// The same for an operation that makes nothing but may fail.
template <> class Outcome<void>
{
public:
    Outcome() = default;
    static Outcome Failed(std::string problem)
    {
        Outcome failed;
        failed.m_failed = true;
        failed.m_problem = std::move(problem);
        return failed;
    }

    explicit operator bool() const { return !m_failed; }
    const std::string& Problem() const { return m_problem; }

private:
    bool m_failed = false;
    std::string m_problem;
};
