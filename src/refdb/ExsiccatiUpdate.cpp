#include <charconv>
#include "PerlPattern.h"
#include "ReferenceTables.h"
#include "ReferenceUpdates.h"
#include "Globals.h"
#include "Ui.h"
#include "Wait.h"
#include "WebText.h"

namespace {

const PerlPattern& ExsiccataPattern()
{
    static const PerlPattern pattern(R"(ometid":([0-9]+)[^:]+:"([^"]+)[^:]+:"([^"]+))");
    return pattern;
}

// One request asks for this many series.
constexpr std::size_t RequestLimit = 1000;

bool ToIdentifier(const std::string& digits, std::int64_t& value)
{
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::vector<ExsiccataRecord> ExtractExsiccatae(std::string_view page)
{
    std::vector<ExsiccataRecord> records;
    PerlPattern::Match match;
    for (std::size_t from = 0; from <= page.size() && ExsiccataPattern().find(page, from, match); from = match.end())
        records.push_back({std::string(match.group(page, 1)), std::string(match.group(page, 2)),
                           std::string(match.group(page, 3))});
    return records;
}

bool UpdateExsiccatiTable(TSQLConnection& db, const std::string& url, const std::string& table)
{
    const WebText page = FetchWebText(url);
    if (!page.ok) return false;
    if (page.text.empty()) {
        ui().showMessage("The portal sent an empty answer for " + table + ". The table was not changed.");
        return false;
    }
    const std::vector<ExsiccataRecord> records = ExtractExsiccatae(page.text);

    try {
        CreateBackup(db, "CREATE TABLE backup (Abbrev TEXT, Title TEXT, Tid INT)",
                     "INSERT INTO backup(Abbrev, Title, Tid) SELECT * FROM " + table);
    } catch (const SqlError& e) {
        ui().showMessage(std::string("Unable to create database backup. ") + e.what() + ".  Exiting.");
        return false;
    }

    // An identifier too large for a 64-bit integer is left out and named, never wrapped.
    SqlValues values;
    values.reserve(records.size() * 3);
    std::string refused;
    for (const ExsiccataRecord& record : records) {
        std::int64_t tid = 0;
        if (!ToIdentifier(record.tid, tid)) {
            refused += (refused.empty() ? "" : ", ") + record.tid;
            continue;
        }
        values.emplace_back(static_cast<long long>(tid));
        values.emplace_back(record.title);
        values.emplace_back(record.abbrev);
    }
    if (!refused.empty())
        ui().showMessage("These exsiccatae were left out of " + table +
                         ": their identifiers are too large: " + refused);

    try {
        SqlTransaction replace(db);
        db.ExecuteDirect(QString::fromStdString("DELETE FROM " + table));
        InsertRows(db, "INSERT INTO " + table + " (Tid, Title, Abbrev) VALUES ", 3, std::move(values));
        replace.Commit();
    } catch (const SqlError& e) {
        ui().showMessage(std::string("Error:  ") + e.what() + ".  Update cancelled, restoring backup.");
        RestoreFromBackup(db, table, "INSERT  INTO " + table + " (Abbrev, Title, Tid) SELECT * FROM backup");
        ui().showMessage("Database restored from backup.");
        return false;
    }

    if (records.size() >= RequestLimit)
        ui().showMessage("The portal sent " + std::to_string(records.size()) + " exsiccatae for " + table +
                         ", as many as one request asks for: the table may be incomplete.");
    if (!UpdatingAll) {
        WaitForm->hide();
        ui().showMessage("Update complete.");
    }
    return true;
}
