#pragma once

#include <wx/string.h>

// Writes a folder's own entries (which files it holds, under which names) to
// the disk, as flushing a file writes its contents: after a power loss the
// files made in it are still there. Returns false when the folder cannot be
// opened or the system reports a failure. Where the file system offers no
// such call, there is nothing to do and the result is true.
bool SyncFolder(const wxString& folder);
