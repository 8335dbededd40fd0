#include "LessonListing.h"

#include <utility>

#include "LessonFolder.h"

LessonListing::LessonListing(const wxString& folder, Done done)
    // The folder's text is copied whole for the thread: nothing is shared.
    : m_thread([this, path = wxString(folder.wc_str()), done = std::move(done)] {
          done(LessonFolder(path).ListLessons());
          m_finished = true;
      })
{
}

LessonListing::~LessonListing()
{
    m_thread.join();
}
