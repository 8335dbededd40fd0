#pragma once

#include <filesystem>
#include <string>

// The folder an import fills: a hidden temporary folder beside its
// destination (on the same file system), renamed to the destination when
// everything is written. Until then it is removed with all it holds when the
// object goes, so a failure or a cancel leaves nothing half-made; an existing
// destination is never replaced. The temporary name holds the id of the
// process that made it: a folder left by an import that was killed (its
// process gone) is removed by the next import into the same destination.
class StagingFolder
{
public:
    StagingFolder() = default;
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Makes the temporary folder for `destination`. False, with `error` set,
    // when the destination exists or its parent cannot take a new folder.
    bool Create(const std::filesystem::path& destination, std::string& error);
    const std::filesystem::path& Path() const { return m_path; }
    // The hidden name's beginning for `destination`, before the process id.
    static std::string Prefix(const std::filesystem::path& destination);
    // Renames the folder to the destination; false, with `error` set, when
    // that fails (the destination appeared meanwhile, ...).
    bool Commit(std::string& error);

private:
    std::filesystem::path m_path;
    std::filesystem::path m_destination;
};
