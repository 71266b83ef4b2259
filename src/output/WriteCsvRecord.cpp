#include "WriteCsvRecord.h"

#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

#include "CsvFilePath.h"
#include "FileStamp.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "ReadCsvRecord.h"
#include "Ui.h"

namespace {

std::string OrBlank(const std::string& text) { return text.empty() ? "(Blank)" : text; }

// The text reader stops at a zero byte; rewriting what it gave would cut off every row after it.
bool HoldsZeroByte(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return bytes.find('\0') != std::string::npos;
}

// An answer given once for one change holds when the same change comes up again.
using Answers = std::map<std::tuple<int, std::string, std::string>, bool>;

// Asks about every selected field whose value differs from the old row's column.
void PromptChanges(OutputHost& host, const std::string& catalogNumber, Answers& answers) {
    const std::vector<std::string> oldRow = ReadCsvRecord(host, catalogNumber);
    std::size_t column = 0;
    for (int field = 0; field < static_cast<int>(FieldTable.size()); ++field) {
        FieldRecord& record = FieldTable[field];
        if (!record.Selected) continue;
        const std::size_t k = column++;
        // The exsiccata identifier follows its abbreviation; it is never asked about.
        if (field == Field::ExsiccataeID || k >= oldRow.size()) continue;
        const std::string& oldValue = oldRow[k];
        if (oldValue == record.Value) continue;
        const auto key = std::make_tuple(field, oldValue, record.Value);
        auto known = answers.find(key);
        bool keepNew;
        if (known != answers.end()) {
            keepNew = known->second;
        } else {
            keepNew = ui().askYesNo("Change in CSV File -- " + record.FieldName + ":\r\n Change \"" + OrBlank(oldValue) +
                                    "\" to \"" + OrBlank(record.Value) + "\"?");
            answers[key] = keepNew;
        }
        if (!keepNew) {
            host.setFieldText(field, oldValue);
            record.Value = oldValue;
        }
    }
}

}  // namespace

std::string BuildCsvHeader(const OutputHost& host) {
    std::string header;
    for (const FieldRecord& record : FieldTable) {
        if (!record.Selected) continue;
        if (!header.empty()) header += ",";
        header += record.FieldName;
    }
    if (host.includeSciname()) header += ",Sciname";
    return header;
}

std::string BuildCsvRow(const OutputHost& host) {
    std::string row;
    for (const FieldRecord& record : FieldTable) {
        if (!record.Selected) continue;
        if (!row.empty()) row += ",";
        row += "\"" + record.Value + "\"";
    }
    if (host.includeSciname())
        row += ",\"" + host.extractSciName(FieldTable[Field::ScientificName].Value) + "\"";
    return row;
}

void WriteCsvRecord(OutputHost& host) {
    const std::string path = CsvFilePath(host);
    host.collectFieldsFromPhotoForm();
    const std::string header = BuildCsvHeader(host);
    const std::string catalogNumber = host.entryText(Field::CatalogNumber);
    Answers answers;

    for (int attempt = 0; attempt < 2; ++attempt) {
        const FileStamp before = StampOf(path);
        std::string content;
        if (!before.exists) {
            content = header + "\r\n";
        } else {
            AnsiString rest = ToAnsi(ReadTextFile(ToUnicode(path)));
            if (rest.empty() || HoldsZeroByte(path)) {
                ui().showMessage("Error reading " + path);
                return;
            }
            while (rest.size() > 5) {
                AnsiString line = NextToken(rest, "\r\n", true);
                if (!catalogNumber.empty() && CsvLineKey(line) == catalogNumber) {
                    PromptChanges(host, catalogNumber, answers);
                    continue;
                }
                content += line + "\r\n";
            }
            if (content.substr(0, content.find("\r\n")) != header) {
                ui().showMessage(
                    "The current .CSV file does not contain the same field names\r\nas currently configured. "
                    ".CSV Data will not be written.\r\nBut image has been renamed and moved to the destination folder.");
                return;
            }
        }
        content += BuildCsvRow(host) + "\r\n";

        if (!(StampOf(path) == before)) {
            // Another program wrote the file meanwhile: take its new content once more.
            WriteLog("CSV file changed while it was being updated: " + path);
            continue;
        }
        // The safe whole-file replace; it reports its own failures.
        WTTF(UTF8String(content), path, true);
        return;
    }
    ui().showMessage("The .CSV file " + path + " keeps changing.  .CSV Data will not be written.");
}
