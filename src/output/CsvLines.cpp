#include "CsvLines.h"

#include <algorithm>

namespace {

enum class Cell { Start, Plain, Quoted, QuoteSeen };

// Follows the record from `pos` through quoted cells: the offset of the LF that ends it, the
// file's size when it runs to the end, or npos when it is damaged: a quote still open at the
// end of the file, or a record across lines that is not sound CSV.
std::size_t RecordEnd(std::string_view bytes, std::size_t pos) {
    Cell cell = Cell::Start;
    bool spans = false, sound = true;
    for (std::size_t i = pos; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n' && cell != Cell::Quoted) return spans && !sound ? std::string_view::npos : i;
        switch (cell) {
            case Cell::Start: cell = c == '"' ? Cell::Quoted : c == ',' ? Cell::Start : Cell::Plain; break;
            case Cell::Plain: if (c == ',') cell = Cell::Start; break;
            case Cell::Quoted: {
                // Straight to the quote that ends the cell's text; line ends on the way are the cell's.
                const std::size_t quote = std::min(bytes.find('"', i), bytes.size());
                spans = spans || bytes.substr(i, quote - i).find('\n') != std::string_view::npos;
                if (quote == bytes.size()) return std::string_view::npos;
                i = quote;
                cell = Cell::QuoteSeen;
                break;
            }
            case Cell::QuoteSeen:
                if (c == '"') {
                    cell = Cell::Quoted;  // a doubled quote inside the cell
                } else if (c == ',') {
                    cell = Cell::Start;
                } else if (!(c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) {
                    sound = false;
                    cell = Cell::Plain;
                }
                break;
        }
    }
    return cell == Cell::Quoted || (spans && !sound) ? std::string_view::npos : bytes.size();
}

}  // namespace

bool NextCsvRecord(std::string_view bytes, std::size_t& pos, CsvRecord& record) {
    if (pos >= bytes.size()) return false;
    std::size_t lf = RecordEnd(bytes, pos);
    // A damaged record is its first line alone; that line leaves a quote open.
    const bool damaged = lf == std::string_view::npos;
    if (damaged) lf = std::min(bytes.find('\n', pos), bytes.size());
    const std::size_t end = lf < bytes.size() && lf > pos && bytes[lf - 1] == '\r' ? lf - 1 : lf;
    const std::size_t next = lf < bytes.size() ? lf + 1 : lf;
    record = {bytes.substr(pos, end - pos), bytes.substr(end, next - end), damaged};
    pos = next;
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
    return text.substr(begin, end - begin);
}

std::string_view CsvLineKey(std::string_view line) {
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        return line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    }
    return line.substr(0, line.find(','));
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
