#pragma once

#include <string>
#include <vector>

#include "HistoryStore.h"

// Attempts as CSV (RFC 4180: comma-separated, CR LF line ends, a field with a
// comma, a quote or a line end quoted and its quotes doubled), one header line
// with the record's column names, then one line per attempt. UTF-8 with a
// byte order mark, so spreadsheet programs set to Japanese read it as UTF-8.
std::string AttemptsCsv(const std::vector<Attempt>& attempts);
