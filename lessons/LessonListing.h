#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <wx/arrstr.h>
#include <wx/string.h>

// Lists a lesson folder (LessonFolder::ListLessons) on a thread of its own,
// so that a folder of thousands of lessons never holds a window up. `done`
// gets the listing on that thread; a window hands it on to its own thread
// (CallAfter). The listing object waits for the thread when it goes, so
// `done` never runs after it.
class LessonListing
{
public:
    using Done = std::function<void(wxArrayString lessons)>;

    LessonListing(const wxString& folder, Done done);
    ~LessonListing();
    LessonListing(const LessonListing&) = delete;
    LessonListing& operator=(const LessonListing&) = delete;

    // Whether `done` has returned.
    bool Finished() const { return m_finished; }

private:
    std::atomic<bool> m_finished{false};
    std::thread m_thread; // last: started once everything above exists
};
