#pragma once
// The CSV file walked record by record over its bytes, in one pass: other programs' records are
// carried through untouched, whatever their line ends or encoding. No I/O here.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct CsvRecord {
    std::string_view text;    // the record without its final line end; may hold line breaks in quoted cells
    std::string_view ending;  // "\r\n", "\n", or empty for a last record without one
    bool unclosed = false;    // a damaged record whose quote is still open at its end: closed when written
};

// 3 when the bytes start with a UTF-8 byte-order mark (a spreadsheet's "CSV UTF-8"), else 0: the
// mark belongs to the file, not to its first record.
std::size_t ByteOrderMarkLength(std::string_view bytes);

// The record that starts at `pos`, which moves past it, in one pass over its bytes. A record ends
// at CR LF or at a lone LF outside quotes; a quoted cell goes on across line ends, as spreadsheets
// and Python's csv read it. A lone CR is part of the record. False when no byte is left.
// A damaged record - a quote that crossed line ends and closes with text after it, or never
// closes - is bounded so that the lines its open quote carried stay inside it, and none of them
// can be taken for a row of its own:
//  - a quote still open at the end of the file: the record runs to the end (unclosed);
//  - the closing quote begins a line: that line begins the next record, and this record ends on
//    the line before it (unclosed), as a stray quote in a row followed by a row of ours;
//  - the closing quote stands inside a line: the record ends with that line (unclosed when a
//    quote opened again on that line is still open at its end).
bool NextCsvRecord(std::string_view bytes, std::size_t& pos, CsvRecord& record);

// The record's cells as spreadsheets and Python's csv read them: a quoted cell may hold commas,
// line ends and doubled quotes; an unquoted cell ends at the comma and takes its quotes as they
// stand, and so does text after a closing quote; a quote never closed runs to the record's end.
std::vector<std::string> CsvCells(std::string_view record);

// The record's key: its first cell, as CsvCells reads it.
std::string CsvRecordKey(std::string_view record);

// Blanks and control characters (bytes up to 32) cut off both ends.
std::string_view TrimBlanks(std::string_view text);

// A value as it stands in a row: each line break (CR LF, CR or LF) becomes one blank, so
// every row stays one line for this program, for spreadsheets and for Python's csv.
std::string CsvValue(std::string_view value);
