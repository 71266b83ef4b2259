#include "ReadCsvRecord.h"

#include <sys/stat.h>

#include "CsvFilePath.h"
#include "CsvLines.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "XmlText.h"

std::vector<std::string> CsvRecordBytesIn(std::string_view bytes, const std::string& key) {
    std::vector<std::string> values;
    if (key.empty()) return values;
    std::size_t pos = 0;
    CsvRecord record;
    while (NextCsvRecord(bytes, pos, record)) {
        const std::string_view trimmed = TrimBlanks(record.text);
        if (CsvLineKey(trimmed) != key) continue;
        // The whole record, from the key's first character; a row's opening quote is left out.
        std::string_view text = trimmed.substr(trimmed[0] == '"' ? 1 : 0);
        const bool header = key == (FieldTable.empty() ? AnsiString("CatalogNumber") : FieldTable[Field::CatalogNumber].FieldName);
        const std::string_view separator = header ? "," : "\",\"";
        while (!text.empty()) {
            // Every piece but the last loses blanks and control characters at its ends.
            const std::size_t at = text.find(separator);
            std::string_view piece = text;
            if (at == std::string_view::npos) {
                text = {};
            } else {
                piece = TrimBlanks(text.substr(0, at));
                text.remove_prefix(at + separator.size());
            }
            // A cell another program wrote across lines reads as one line, as ours are written.
            std::string value = CsvValue(piece);
            std::erase(value, '"');
            values.push_back(std::move(value));
        }
        break;
    }
    return values;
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
