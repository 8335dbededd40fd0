#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

// Writes the lessons of an import into a folder, one at a time: stem.wav, a
// canonical 44-byte-header 16-bit PCM mono recording whose samples arrive in
// blocks, and stem.ScrTrn, UTF-8 with a byte order mark, line 1 the script,
// line 2 the translation. Every write is checked; after a failure (a full
// disk, a file size limit) ErrorCode() holds the system's reason.
class LessonWriter
{
public:
    LessonWriter();
    ~LessonWriter();
    LessonWriter(const LessonWriter&) = delete;
    LessonWriter& operator=(const LessonWriter&) = delete;

    // The stem of lesson `index` (0-based) of `count`: "001", "002", ...;
    // wider when there are more than 999 lessons, so names sort as numbers.
    static std::string Stem(int index, int count);

    // Starts `folder`/`stem`.wav for `samples` samples at `rate` Hz.
    bool Begin(const std::filesystem::path& folder, const std::string& stem, long long samples,
               int rate);
    bool Append(const int16_t* samples, std::size_t count);
    // Closes the recording and writes the text file beside it.
    bool End(const std::string& script, const std::string& translation);
    // The errno of the last failure.
    int ErrorCode() const { return m_errorCode; }

private:
    bool Fail(int code);

    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> m_wave;
    std::filesystem::path m_folder;
    std::string m_stem;
    int m_errorCode = 0;
};
