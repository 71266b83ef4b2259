#pragma once
// The CSV file walked record by record over its bytes, in one pass: other programs' records are
// carried through untouched, whatever their line ends or encoding. No I/O here.
#include <cstddef>
#include <string>
#include <string_view>

struct CsvRecord {
    std::string_view text;    // the record without its final line end; may hold line breaks in quoted cells
    std::string_view ending;  // "\r\n", "\n", or empty for a last record without one
    bool unclosed = false;    // a quote opened on its line never closes soundly: taken as one line
};

// The record that starts at `pos`, which moves past it. A record ends at CR LF or at a lone LF
// outside quotes; a quoted cell goes on across line ends, as spreadsheets and Python's csv read
// it. A record spans lines only when it is sound CSV throughout (after a closing quote comes a
// comma or the line end) and its quotes close before the file ends: a stray quote in a damaged
// file ends its record at its own line end, so it never swallows the rows after it. A lone CR
// is part of the record. False when no byte is left.
bool NextCsvRecord(std::string_view bytes, std::size_t& pos, CsvRecord& record);

// Blanks and control characters (bytes up to 32) cut off both ends.
std::string_view TrimBlanks(std::string_view text);

// The record's key: for a row (a record that begins with a double quote) the text up to the next
// double quote, for any other record the text before its first ",".
std::string_view CsvLineKey(std::string_view line);

// A value as it stands in a row: each line break (CR LF, CR or LF) becomes one blank, so
// every row stays one line for this program, for spreadsheets and for Python's csv.
std::string CsvValue(std::string_view value);
