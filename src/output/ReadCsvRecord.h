#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "OutputHost.h"

// The header's names (key "CatalogNumber") or one specimen's values, whole, in column order:
// the cells of the uppermost record whose first cell is the key, however it is quoted (a
// spreadsheet quotes only the cells that need it), a byte-order mark before the header left out.
// Empty when the file is missing, unreadable, or has no record with the key. Bytes that are not
// UTF-8 come back as U+FFFD.
std::vector<std::string> ReadCsvRecord(const OutputHost& host, const std::string& key);

// The CSV file's bytes; false, with nothing read, when the file is missing, or when it cannot be
// read (after ReadTextFileBytes' message).
bool ReadCsvFile(const OutputHost& host, std::string& bytes);

// The same as ReadCsvRecord from the file's bytes already in memory: the uppermost record with the key.
std::vector<std::string> CsvRecordIn(std::string_view bytes, const std::string& key);

// A record's values as the reader gives them: its cells, each but the last without blanks at its
// ends, a line break in a cell as a blank, a double quote as two single quotes ('').
std::vector<std::string> CsvRecordValues(std::string_view record);

// The same values with the file's own bytes, also where they are not UTF-8 (an older tool's
// Latin-1): what a value the operator keeps is written back as.
std::vector<std::string> CsvRecordBytesIn(std::string_view bytes, const std::string& key);
