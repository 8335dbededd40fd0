/*
 * Turns practice attempts into CSV text. AppendField quotes a field only when it needs it,
 * AttemptsCsvLine joins one attempt's seven fields in header order, and AttemptsCsv puts the
 * header before every line. ExportAttemptsCsv streams the header and then each row from the
 * store's EachAttempt into a ".part" file. It renames that file over the target only when both
 * reading and writing succeed.
 */
#include "AttemptsCsv.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

void AppendField(std::string& csv, const std::string& field)
{
    // A field with no comma, quote, CR or LF is written as it is. Otherwise it is quoted and each
    // quote doubled: a"b becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        csv += field;
        return;
    }
    csv += '"';
    for (const char c : field) {
        if (c == '"')
            csv += '"';
        csv += c;
    }
    csv += '"';
}

std::string Number(double value)
{
    char text[32];
    // "%.10g" keeps ten significant digits and drops trailing zeros, so 85 is written as "85".
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

} // namespace

std::string AttemptsCsvHeader()
{
    return "\xEF\xBB\xBF"
           "lesson_folder,lesson_name,checked_at,kind,score,typed,detail\r\n";
}

std::string AttemptsCsvLine(const Attempt& a)
{
    std::string csv;
    for (const std::string* field : {&a.lessonFolder, &a.lessonName, &a.checkedAt, &a.kind}) {
        AppendField(csv, *field);
        csv += ',';
    }
    csv += Number(a.score) + ',';
    AppendField(csv, a.typed);
    csv += ',';
    AppendField(csv, a.detail);
    csv += "\r\n";
    return csv;
}

std::string AttemptsCsv(const std::vector<Attempt>& attempts)
{
    std::string csv = AttemptsCsvHeader();
    for (const Attempt& a : attempts)
        csv += AttemptsCsvLine(a);
    return csv;
}

std::optional<std::size_t> ExportAttemptsCsv(HistoryStore& store, const std::string& folder,
                                             const std::string& path, std::string& problem)
{
    const std::string partial = path + ".part";
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (out == nullptr) {
        problem =
            "練習の記録を " + path + " に書き出せませんでした (" + std::strerror(errno) + ")。";
        return std::nullopt;
    }
    std::string text = AttemptsCsvHeader();
    bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    std::size_t count = 0;
    const bool read = store.EachAttempt(folder, [&](const Attempt& attempt) {
        text = AttemptsCsvLine(attempt);
        // After a failed write, taking false from the callback stops EachAttempt, so nothing more
        // is read.
        written = written && std::fwrite(text.data(), 1, text.size(), out) == text.size();
        ++count;
        return written;
    }) || !written;
    // errno is kept before fclose can change it.
    const int error = errno;
    written = std::fclose(out) == 0 && written;
    if (read && written && std::rename(partial.c_str(), path.c_str()) == 0)
        return count;
    std::remove(partial.c_str());
    if (!read) {
        const std::string why = store.TakeProblem();
        problem = why.empty() ? "練習の記録を読めないので、書き出せませんでした。" : why;
    } else {
        problem =
            "練習の記録を " + path + " に書き出せませんでした (" + std::strerror(error) + ")。";
    }
    return std::nullopt;
}
