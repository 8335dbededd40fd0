/*
 * Builds an import in a hidden folder beside its destination and moves it into place at the end.
 * Create first clears abandoned folders whose owning process is gone, then makes a new folder
 * named prefix, own process id and a random suffix. Commit renames that folder to the destination
 * without replacing anything and then clears m_path. The destructor removes whatever m_path still
 * names, so an import that never commits leaves nothing behind.
 */
#include "StagingFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <vector>

#include "ImportText.h"

StagingFolder::~StagingFolder()
{
    // m_path is empty before Create and after a successful Commit, so only an uncommitted folder
    // is removed.
    if (!m_path.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
}

namespace
{

// Removes the temporary folders for `destination` whose process is gone.
void RemoveAbandoned(const std::filesystem::path& parent, const std::string& prefix)
{
    namespace fs = std::filesystem;
    std::error_code error;
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* rest = nullptr;
        // For ".talk.importing-1234-ab12Cd", strtol reads 1234 and leaves `rest` on the '-' that
        // this check requires.
        const long pid = std::strtol(name.c_str() + prefix.size(), &rest, 10);
        if (pid <= 0 || rest == nullptr || *rest != '-' || pid == ::getpid())
            continue;
        // Signal 0 only probes. Only ESRCH proves the process is gone; EPERM means it lives under
        // another user, so its folder is kept.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        std::error_code status;
        // symlink_status is used so that a symbolic link with this prefix is not followed and its
        // target is never removed.
        if (fs::symlink_status(it->path(), status).type() == fs::file_type::directory) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

} // namespace

std::string StagingFolder::Prefix(const std::filesystem::path& destination)
{
    // A destination of "out/talk" gives ".talk.importing-".
    return "." + destination.filename().string() + ".importing-";
}

bool StagingFolder::Create(const std::filesystem::path& destination, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code status;
    // symlink_status is used so that a dangling link at the destination also counts as existing.
    if (fs::symlink_status(destination, status).type() != fs::file_type::not_found) {
        error = importtext::FolderExists(destination.string());
        return false;
    }
    const fs::path parent =
        destination.parent_path().empty() ? fs::path(".") : destination.parent_path();
    RemoveAbandoned(parent, Prefix(destination));
    std::string pattern =
        (parent / (Prefix(destination) + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable, null-terminated
    // copy of the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) {
        error = importtext::CannotWrite(parent.string(), errno);
        return false;
    }
    m_path = std::string(buffer.data());
    m_destination = destination;
    return true;
}

bool StagingFolder::Commit(std::string& error)
{
    // renameat2 with RENAME_NOREPLACE refuses an existing destination at the
    // moment of the rename; where the file system cannot do that, the check
    // before the plain rename is the best there is (rename would replace an
    // empty folder).
    int result =
        ::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, m_destination.c_str(), RENAME_NOREPLACE);
    // These errors mean the flag or the call itself is unsupported here, not that the destination
    // exists.
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        std::error_code ignored;
        if (std::filesystem::exists(m_destination, ignored)) {
            // Setting errno makes the message below report an existing folder instead of a write
            // failure.
            errno = EEXIST;
        } else {
            result = std::rename(m_path.c_str(), m_destination.c_str());
        }
    }
    if (result != 0) {
        error = errno == EEXIST ? importtext::FolderExists(m_destination.string())
                                : importtext::CannotWrite(m_destination.string(), errno);
        return false;
    }
    m_path.clear();
    return true;
}
