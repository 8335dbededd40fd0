/*
 * Creates a uniquely named folder under the system temporary folder with mkdtemp and deletes it
 * with everything inside in the destructor. Copying is disabled, so one object deletes a given
 * folder. Callers build paths inside it with operator/ and list it with Names.
 */
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// A private folder under the system's temporary folder, removed with all it
// holds when the object goes.
class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix = "quillaby-test")
    {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // When mkdtemp fails, m_path stays empty.
        if (::mkdtemp(buffer.data()) != nullptr)
            m_path = buffer.data();
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        // The error_code overload makes a missing folder give an empty list instead of throwing.
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path m_path;
};
