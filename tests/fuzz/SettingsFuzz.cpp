// Any bytes as a settings file: what the reader takes, the writer writes so
// that the reader takes it back unchanged.

#include "FuzzInput.h"
#include "SettingsFile.h"

#include <map>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString text = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    std::map<wxString, wxString> values;
    if (!ParseSettings(text, values))
        return 0;
    std::map<wxString, wxString> again;
    Require(ParseSettings(SettingsText(values), again), "the written file is a settings file");
    Require(again == values, "every setting reads back unchanged");
    return 0;
}
