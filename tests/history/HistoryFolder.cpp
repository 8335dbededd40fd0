#include "HistoryFolder.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <stdlib.h>

HistoryFolder::HistoryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillaby-history-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    m_root = pattern;
}

HistoryFolder::~HistoryFolder()
{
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
