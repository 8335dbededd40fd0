/*
 * Shared helpers for the history tests. HistoryFolder makes a private temporary folder and removes
 * it with its contents when it goes out of scope. MakeAttempt, ReadBytes and WriteBytes build
 * records and move raw bytes. InChild forks, runs a function in the child and hands its returned
 * string back over a pipe. MountSmallFileSystem and FillUp are meant to be called inside such a
 * child, in that order, to stage a full disk without touching the host's mounts.
 */
#include "HistoryFolder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

HistoryFolder::HistoryFolder()
{
    // mkdtemp fills in the XXXXXX in place, so on success pattern names the folder it made.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillaby-history-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_root = pattern;
}

HistoryFolder::~HistoryFolder()
{
    // Errors are swallowed so the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

std::string HistoryFolder::DatabasePath() const
{
    return (m_root / "quillaby" / "history.sqlite").string();
}

Attempt MakeAttempt(const std::string& name, double score, const std::string& checkedAt,
                    const std::string& kind)
{
    Attempt attempt;
    attempt.lessonFolder = "/lessons";
    attempt.lessonName = name;
    attempt.checkedAt = checkedAt;
    attempt.kind = kind;
    attempt.score = score;
    attempt.typed = "typed for " + name;
    attempt.detail = "{\"words\":[],\"extra\":[]}";
    return attempt;
}

std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

int WaitFor(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::string InChild(const std::function<std::string()>& work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    // The child closes the read end, runs the work, writes its verdict and leaves with _exit.
    // _exit skips the exit handlers and stdio buffers it shares with the test process. Exit code 2
    // marks a failed write.
    if (pid == 0) {
        ::close(pipeEnds[0]);
        const std::string said = work();
        if (::write(pipeEnds[1], said.data(), said.size()) < 0)
            ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[512];
    // read only returns 0 once every write end is closed, which is why the parent closes its own
    // copy first.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    ::close(pipeEnds[0]);
    const int status = WaitFor(pid);
    // A child killed by a signal or exiting non-zero yields a non-empty message, so the caller
    // sees a failure rather than a pass.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended with status " + std::to_string(status) + ": " + said;
    return said;
}

std::string MountSmallFileSystem(const std::filesystem::path& folder)
{
    // A new mount namespace, with every mount made private recursively, keeps the 256 KiB tmpfs
    // from showing up outside this process. Any failing step returns "skip:" with the errno text.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") != 0)
        return std::string("skip: cannot mount a small file system: ") + std::strerror(errno);
    return std::string();
}

void FillUp(const std::filesystem::path& folder)
{
    const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(4096, 'f');
    // Whole blocks are written until one fails, then single bytes, so the space left over that is
    // smaller than a block is also used.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
}
