#pragma once

#include <filesystem>
#include <string>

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
