#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

#include "HistoryStore.h"

// A private temporary folder for a practice record, removed with everything in it.
class HistoryFolder
{
public:
    HistoryFolder();
    ~HistoryFolder();
    HistoryFolder(const HistoryFolder&) = delete;
    HistoryFolder& operator=(const HistoryFolder&) = delete;

    const std::filesystem::path& Root() const { return m_root; }
    // The record's file: <root>/quillaby/history.sqlite.
    std::string DatabasePath() const;

private:
    std::filesystem::path m_root;
};

// An attempt at `name` in the folder "/lessons" with `score`, checked at
// `checkedAt`.
Attempt MakeAttempt(const std::string& name, double score, const std::string& checkedAt,
                    const std::string& kind = "dictation");

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// Waits for the process `pid` to end; its wait status.
int WaitFor(pid_t pid);

// Runs `work` in a child process and returns what it returns: empty when
// all went well, "skip: ..." when the machine cannot set the scene up.
std::string InChild(const std::function<std::string()>& work);

// In a child process: mounts a file system of 256 KiB, private to the
// process, over `folder`. Empty, or "skip: ..." saying why it cannot.
std::string MountSmallFileSystem(const std::filesystem::path& folder);

// Fills the file system of `folder` to the last byte with the file "filler".
void FillUp(const std::filesystem::path& folder);
