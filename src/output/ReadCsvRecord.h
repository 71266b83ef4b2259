#pragma once
#include <string>
#include <vector>
#include "OutputHost.h"

// The line's key: for a row (a line that begins with a double quote) the text up to the next
// double quote, for any other line the text before its first ",".
std::string CsvLineKey(const std::string& line);

// The header's names (key "CatalogNumber") or one specimen's values, whole, in column order;
// empty when the file is missing, unreadable, or has no line with the key.
std::vector<std::string> ReadCsvRecord(const OutputHost& host, const std::string& key);
