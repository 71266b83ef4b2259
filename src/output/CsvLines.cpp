#include "CsvLines.h"

#include <algorithm>

namespace {

constexpr std::size_t npos = std::string_view::npos;

struct RecordEnd {
    std::size_t lf;  // the LF that ends the record, or the file's size
    bool open;       // a quote is still open there
};

// Follows the record from `pos` through its cells, each byte once.
RecordEnd FindRecordEnd(std::string_view bytes, std::size_t pos) {
    enum class Cell { Start, Plain, Quoted, QuoteSeen };
    Cell cell = Cell::Start;
    bool crossed = false;     // the quoted cell went on over a line end
    std::size_t limit = bytes.size();  // after damage: the end of the line the record ends with
    bool damaged = false;
    // Most records hold no quote at all: they end at their line's end.
    const std::size_t lf = std::min(bytes.find('\n', pos), limit);
    if (bytes.substr(pos, lf - pos).find('"') == npos) return {lf, false};
    for (std::size_t i = pos;; ++i) {
        if (cell == Cell::Quoted) {
            // Straight to the quote that ends the cell's text; line ends on the way are the cell's.
            const std::size_t quote = std::min(bytes.substr(0, limit).find('"', i), limit);
            if (quote == limit) {
                // Open to the end of the file, whose last line end still ends the record.
                const bool lastLineEnd = !damaged && limit > pos && bytes[limit - 1] == '\n';
                return {lastLineEnd ? limit - 1 : limit, true};
            }
            crossed = crossed || bytes.substr(i, quote - i).find('\n') != npos;
            i = quote;
            cell = Cell::QuoteSeen;
            continue;
        }
        if (i >= limit) return {limit, false};
        const char c = bytes[i];
        if (c == '\n') return {i, false};
        switch (cell) {
            case Cell::Start:
                crossed = false;
                cell = c == '"' ? Cell::Quoted : c == ',' ? Cell::Start : Cell::Plain;
                break;
            case Cell::Plain:
                if (c == ',') cell = Cell::Start;
                break;
            case Cell::Quoted:  // crossed above in one search
                break;
            case Cell::QuoteSeen:
                if (c == '"') {
                    cell = Cell::Quoted;  // a doubled quote inside the cell
                } else if (c == ',') {
                    cell = Cell::Start;
                } else if (!(c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
                    // Text after a closing quote is the cell's, as spreadsheets read it. After a
                    // quote that crossed line ends it marks damage: the quote was a stray one.
                    cell = Cell::Plain;
                    if (crossed && !damaged) {
                        damaged = true;
                        // A quote that begins a line begins a record: the stray quote's record
                        // ends on the line before, still open.
                        if (bytes[i - 2] == '\n') return {i - 2, true};
                        limit = std::min(bytes.find('\n', i), bytes.size());
                    }
                }
                break;
        }
    }
}

// Reads the cell that starts at `pos`; the offset after the comma that ends it, or npos at the
// record's end.
std::size_t ReadCell(std::string_view record, std::size_t pos, std::string& cell) {
    cell.clear();
    const std::size_t size = record.size();
    bool quoted = pos < size && record[pos] == '"';
    for (std::size_t i = quoted ? pos + 1 : pos; i < size;) {
        if (!quoted) {
            // A quote inside an unquoted cell, or after a closing quote, is text.
            const std::size_t comma = std::min(record.find(',', i), size);
            cell.append(record.substr(i, comma - i));
            return comma == size ? npos : comma + 1;
        }
        const std::size_t quote = std::min(record.find('"', i), size);
        cell.append(record.substr(i, quote - i));
        if (quote + 1 < size && record[quote + 1] == '"') {
            cell += '"';  // a doubled quote
            i = quote + 2;
        } else {
            quoted = false;
            i = quote + 1;
        }
    }
    return npos;
}

}  // namespace

std::size_t ByteOrderMarkLength(std::string_view bytes) { return bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

bool NextCsvRecord(std::string_view bytes, std::size_t& pos, CsvRecord& record) {
    if (pos >= bytes.size()) return false;
    const RecordEnd found = FindRecordEnd(bytes, pos);
    const std::size_t lf = found.lf;
    const std::size_t end = lf < bytes.size() && lf > pos && bytes[lf - 1] == '\r' ? lf - 1 : lf;
    const std::size_t next = lf < bytes.size() ? lf + 1 : lf;
    record = {bytes.substr(pos, end - pos), bytes.substr(end, next - end), found.open};
    pos = next;
    return true;
}

std::vector<std::string> CsvCells(std::string_view record) {
    std::vector<std::string> cells;
    if (record.empty()) return cells;
    std::size_t pos = 0;
    std::string cell;
    do {
        pos = ReadCell(record, pos, cell);
        cells.push_back(cell);
    } while (pos != npos);
    return cells;
}

std::string CsvRecordKey(std::string_view record) {
    std::string key;
    ReadCell(record, 0, key);
    return key;
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

std::string CsvValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;  // CR LF: one blank
        out += value[i] == '\r' || value[i] == '\n' ? ' ' : value[i];
    }
    return out;
}
