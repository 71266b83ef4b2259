#include "ReadCsvRecord.h"

#include <sys/stat.h>

#include "CsvFilePath.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"

std::string CsvLineKey(const std::string& line) {
    if (!line.empty() && line[0] == '"') {
        const std::size_t close = line.find('"', 1);
        return line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return line.substr(0, line.find(','));
}

std::vector<std::string> ReadCsvRecord(const OutputHost& host, const std::string& key) {
    std::vector<std::string> values;
    if (key.empty()) return values;
    const std::string path = CsvFilePath(host);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return values;

    AnsiString rest = ToAnsi(ReadTextFile(ToUnicode(path)));
    while (!rest.empty()) {
        AnsiString line = NextToken(rest, "\r\n", true);
        if (CsvLineKey(line) != key) continue;
        // The whole line, from the key's first character; a row's opening quote is left out.
        AnsiString text = line.substr(line[0] == '"' ? 1 : 0);
        const bool header = key == (FieldTable.empty() ? AnsiString("CatalogNumber") : FieldTable[Field::CatalogNumber].FieldName);
        const AnsiString separator = header ? "," : "\",\"";
        while (!text.empty()) {
            AnsiString piece = NextToken(text, separator, true);
            std::erase(piece, '"');
            values.push_back(std::move(piece));
        }
        break;
    }
    return values;
}
