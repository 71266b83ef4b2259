#pragma once
// The CSV file walked line by line over its bytes, in one pass: other programs' rows are
// carried through untouched, whatever their line ends or encoding. No I/O here.
#include <cstddef>
#include <string>
#include <string_view>

struct CsvLine {
    std::string_view text;    // the line without its end
    std::string_view ending;  // "\r\n", "\n", or empty for a last line without one
};

// The line that starts at `pos`, which moves past it. A line ends at CR LF or at a lone LF,
// wherever it stands; a lone CR is part of the line. False when no byte is left.
bool NextCsvLine(std::string_view bytes, std::size_t& pos, CsvLine& line);

// Blanks and control characters (bytes up to 32) cut off both ends.
std::string_view TrimBlanks(std::string_view text);

// The line's key: for a row (a line that begins with a double quote) the text up to the next
// double quote, for any other line the text before its first ",".
std::string_view CsvLineKey(std::string_view line);

// A value as it stands in a row: each line break (CR LF, CR or LF) becomes one blank, so
// every row stays one line for this program, for spreadsheets and for Python's csv.
std::string CsvValue(std::string_view value);
