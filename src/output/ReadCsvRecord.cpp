#include "ReadCsvRecord.h"

#include <sys/stat.h>

#include "CsvFilePath.h"
#include "CsvLines.h"
#include "Misc.h"
#include "XmlText.h"

std::vector<std::string> CsvRecordValues(std::string_view record) {
    std::vector<std::string> values = CsvCells(TrimBlanks(record));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Every value but the last loses blanks and control characters at its ends.
        std::string_view value = values[i];
        if (i + 1 < values.size()) value = TrimBlanks(value);
        // A cell another program wrote across lines reads as one line, as ours are written; a
        // double quote reads as the two single quotes an entry box stores it as.
        std::string text;
        for (const char c : CsvValue(value)) {
            if (c == '"') text += "''";
            else text += c;
        }
        values[i] = std::move(text);
    }
    return values;
}

std::vector<std::string> CsvRecordBytesIn(std::string_view bytes, const std::string& key) {
    if (key.empty()) return {};
    std::size_t pos = ByteOrderMarkLength(bytes);
    CsvRecord record;
    while (NextCsvRecord(bytes, pos, record))
        if (CsvRecordKey(TrimBlanks(record.text)) == key) return CsvRecordValues(record.text);
    return {};
}

std::vector<std::string> CsvRecordIn(std::string_view bytes, const std::string& key) {
    std::vector<std::string> values = CsvRecordBytesIn(bytes, key);
    for (std::string& value : values) value = SanitizeUtf8(value);
    return values;
}

bool ReadCsvFile(const OutputHost& host, std::string& bytes) {
    bytes.clear();
    const std::string path = CsvFilePath(host);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return ReadTextFileBytes(path, bytes);
}

std::vector<std::string> ReadCsvRecord(const OutputHost& host, const std::string& key) {
    if (key.empty()) return {};
    std::string bytes;
    if (!ReadCsvFile(host, bytes)) return {};
    return CsvRecordIn(bytes, key);
}
