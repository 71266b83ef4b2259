#include "WriteCsvRecord.h"

#include <map>
#include <tuple>

#include "CsvFilePath.h"
#include "CsvLines.h"
#include "FileStamp.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "ReadCsvRecord.h"
#include "Ui.h"
#include "XmlText.h"

namespace {

const std::string ImageMoved = "But image has been renamed and moved to the destination folder.";

std::string OrBlank(const std::string& text) { return text.empty() ? "(Blank)" : text; }

// An answer given once for one change holds when the same change comes up again.
using Answers = std::map<std::tuple<int, std::string, std::string>, bool>;

// Asks about every selected field whose value differs from one old row's column, against the
// values as the answers about the rows above it left them. A value that stays as the file has it
// (unchanged, or kept with No) keeps the file's bytes.
void PromptChanges(OutputHost& host, const std::vector<std::string>& oldRow, Answers& answers) {
    std::size_t column = 0;
    for (int field = 0; field < static_cast<int>(FieldTable.size()); ++field) {
        FieldRecord& record = FieldTable[field];
        if (!record.Selected) continue;
        const std::size_t k = column++;
        // The exsiccata identifier follows its abbreviation; it is never asked about.
        if (field == Field::ExsiccataeID || k >= oldRow.size()) continue;
        const std::string& oldBytes = oldRow[k];
        const std::string oldValue = SanitizeUtf8(oldBytes);  // as the entry box shows it
        const std::string newBytes = CsvValue(record.Value);  // as the row will hold it
        // A value kept from a row above may hold another tool's bytes: shown as its box shows it.
        const std::string newValue = SanitizeUtf8(newBytes);
        if (oldBytes == newBytes || oldValue == newValue) {
            record.Value = oldBytes;
            continue;
        }
        const auto key = std::make_tuple(field, oldValue, newValue);
        auto known = answers.find(key);
        bool keepNew;
        if (known != answers.end()) {
            keepNew = known->second;
        } else {
            keepNew = ui().askYesNo("Change in CSV File -- " + record.FieldName + ":\r\n Change \"" + OrBlank(oldValue) +
                                        "\" to \"" + OrBlank(newValue) + "\"?",
                                    "Replace?");
            answers[key] = keepNew;
        }
        if (!keepNew) {
            host.setFieldText(field, oldValue);
            record.Value = oldBytes;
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
        row += "\"" + CsvValue(record.Value) + "\"";
    }
    if (host.includeSciname())
        row += ",\"" + CsvValue(host.extractSciName(FieldTable[Field::ScientificName].Value)) + "\"";
    return row;
}

void WriteCsvRecord(OutputHost& host) {
    const std::string path = CsvFilePath(host);
    host.collectFieldsFromPhotoForm();
    const std::string header = BuildCsvHeader(host);
    const std::string catalogNumber = host.entryText(Field::CatalogNumber);
    Answers answers;
    std::vector<std::string> collected;
    for (const FieldRecord& record : FieldTable) collected.push_back(record.Value);

    for (int attempt = 0; attempt < 2; ++attempt) {
        // A file read again is asked about from the window's values: the answers already given
        // replay, in file order, to the same values.
        for (std::size_t field = 0; field < FieldTable.size(); ++field) FieldTable[field].Value = collected[field];
        const FileStamp before = StampOf(path);
        std::string content;
        if (!before.exists) {
            content = header + "\r\n";
        } else {
            std::string bytes;
            // A zero byte marks no text file of ours (a UTF-16 export, say): it is left alone.
            if (!ReadTextFileBytes(path, bytes) || bytes.empty() || bytes.find('\0') != std::string::npos) {
                ui().showMessage("Error reading " + path);
                return;
            }
            // Records that stay are copied byte for byte with their own line ends; a byte-order
            // mark stays at the start of the file, and the header compares without it.
            content.reserve(bytes.size() + 1024);
            const std::size_t mark = ByteOrderMarkLength(bytes);
            content.append(bytes, 0, mark);
            std::string_view firstLine;
            std::vector<std::string_view> oldRecords;
            bool first = true;
            std::size_t pos = mark;
            CsvRecord record;
            while (NextCsvRecord(bytes, pos, record)) {
                const std::string_view trimmed = TrimBlanks(record.text);
                // Only a blank rest after the last line end goes.
                if (record.ending.empty() && trimmed.empty()) break;
                if (!catalogNumber.empty() && CsvRecordKey(trimmed) == catalogNumber) {
                    oldRecords.push_back(trimmed);
                    continue;
                }
                if (first) firstLine = trimmed;
                first = false;
                content.append(record.text);
                // A quote left open would make spreadsheets take every row after it into one cell.
                if (record.unclosed) content += '"';
                content.append(record.ending.empty() ? std::string_view("\r\n") : record.ending);
            }
            // A spreadsheet may quote the names: the header is ours when its cells are, and keeps its bytes.
            if (firstLine != header && CsvCells(firstLine) != CsvCells(header)) {
                // Lines that end in CR alone run together into one here: say so, not that the names differ.
                if (firstLine.find('\r') != std::string_view::npos)
                    ui().showMessage("The .CSV file " + path + " has lines that end in CR alone (old Mac line ends)."
                                     "\r\nSave it with CR LF line ends.  .CSV Data will not be written.\r\n" +
                                     ImageMoved);
                else
                    ui().showMessage("The current .CSV file does not contain the same field names\r\nas currently "
                                     "configured. .CSV Data will not be written.\r\n" + ImageMoved);
                return;
            }
            // Asked only once the file is known to take the row: never before a refusal. Every old
            // row of the number goes, so each is asked about in file order.
            for (const std::string_view oldRecord : oldRecords)
                PromptChanges(host, CsvRecordValues(oldRecord), answers);
        }
        content += BuildCsvRow(host) + "\r\n";

        if (!(StampOf(path) == before)) {
            // Another program wrote the file meanwhile: take its new content once more.
            WriteLog("CSV file changed while it was being updated: " + path);
            continue;
        }
        // The safe whole-file replace; it reports its own failures.
        WTTF(UTF8String(std::move(content)), path, true);
        return;
    }
    ui().showMessage("The .CSV file " + path + " keeps changing.  .CSV Data will not be written.");
}
