/*
 * Flushes a folder's own entry list to disk with fsync on Unix-like systems; elsewhere it reports
 * success without doing anything.
 */
#include "FolderSync.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

bool SyncFolder(const wxString& folder)
{
#if defined(__unix__) || defined(__APPLE__)
    const int fd = ::open(folder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
#else
    // Windows keeps directory entries in the file system's journal.
    (void)folder;
    return true;
#endif
}
