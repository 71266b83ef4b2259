#include "CsvLines.h"

bool NextCsvLine(std::string_view bytes, std::size_t& pos, CsvLine& line) {
    if (pos >= bytes.size()) return false;
    const std::size_t lf = bytes.find('\n', pos);
    if (lf == std::string_view::npos) {
        line = {bytes.substr(pos), {}};
        pos = bytes.size();
        return true;
    }
    const std::size_t end = lf > pos && bytes[lf - 1] == '\r' ? lf - 1 : lf;
    line = {bytes.substr(pos, end - pos), bytes.substr(end, lf + 1 - end)};
    pos = lf + 1;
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
