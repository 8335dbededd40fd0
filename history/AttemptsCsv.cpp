#include "AttemptsCsv.h"

#include <cstdio>

namespace
{

void AppendField(std::string& csv, const std::string& field)
{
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
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

} // namespace

std::string AttemptsCsv(const std::vector<Attempt>& attempts)
{
    std::string csv = "\xEF\xBB\xBF"
                      "lesson_folder,lesson_name,checked_at,kind,score,typed,detail\r\n";
    for (const Attempt& a : attempts) {
        for (const std::string* field : {&a.lessonFolder, &a.lessonName, &a.checkedAt, &a.kind}) {
            AppendField(csv, *field);
            csv += ',';
        }
        csv += Number(a.score) + ',';
        AppendField(csv, a.typed);
        csv += ',';
        AppendField(csv, a.detail);
        csv += "\r\n";
    }
    return csv;
}
