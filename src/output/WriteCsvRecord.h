#pragma once
#include <string>
#include "OutputHost.h"

// "CatalogNumber,..." : the selected fields' names in table order, then ",Sciname" when asked for.
std::string BuildCsvHeader(const OutputHost& host);

// The current specimen's row: every selected field's Value in double quotes, then the
// extracted scientific name when asked for.
std::string BuildCsvRow(const OutputHost& host);

// Rewrites the CSV file with the current specimen's row at its end, after asking about every
// value that would change in each of its old rows, in file order; every other record stays byte
// for byte, in order, and so does a byte-order mark. Nothing is written, and nothing asked, when
// the header's names (without the mark, however quoted) differ from the current selection, when
// the file's lines end in CR alone, or when the file cannot be read whole (a zero byte in it);
// nothing is written when the file keeps changing under us.
void WriteCsvRecord(OutputHost& host);
