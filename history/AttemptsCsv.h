#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "HistoryStore.h"

// Attempts as CSV (RFC 4180: comma-separated, CR LF line ends, a field with a
// comma, a quote or a line end quoted and its quotes doubled), one header line
// with the record's column names, then one line per attempt. UTF-8 with a
// byte order mark, so spreadsheet programs set to Japanese read it as UTF-8.
std::string AttemptsCsv(const std::vector<Attempt>& attempts);

// The header AttemptsCsv begins with (byte order mark included), and the
// line it writes for one attempt: AttemptsCsv is the header and the lines.
std::string AttemptsCsvHeader();
std::string AttemptsCsvLine(const Attempt& attempt);

// Writes every attempt of `folder` in `store` as CSV to `path`, read and
// written a row at a time (a record of any size takes little memory), the
// file replaced whole or not at all. The number written, or nothing, with
// `problem` saying why in Japanese, when the record cannot be read or the
// file written.
std::optional<std::size_t> ExportAttemptsCsv(HistoryStore& store, const std::string& folder,
                                             const std::string& path, std::string& problem);
