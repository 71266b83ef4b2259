/*
 * Refills a scientific-name table from the portal. The table is first copied into backup, then
 * emptied and refilled page by page inside one transaction that commits only after the last page.
 * Any exception drops that transaction and copies backup back. The wait form shows progress
 * throughout, and UpdatingAll decides whether this call closes it and announces completion.
 */
#include <algorithm>
#include <stdexcept>
#include "ClampedProgressBar.h"
#include "Globals.h"
#include "NameRecords.h"
#include "ReferenceTables.h"
#include "ReferenceUpdates.h"
#include "Ui.h"
#include "Wait.h"
#include "WebText.h"

#include <QLabel>

namespace {

// Why a page loop ended without storing the names.
class UpdateStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void SetProgress(std::int64_t position)
{
    // The position is clamped before the cast, so a large value cannot overflow int.
    WaitForm->ProgressBar1->setPosition(static_cast<int>(std::clamp<std::int64_t>(position, -1, 1000)));
}

}  // namespace

std::int64_t NamePageSize(std::int32_t expectedRows)
{
    return expectedRows >= 100000 ? 50000 : 10000;
}

std::int64_t NameProgress(std::int64_t offset, std::int64_t index, std::int32_t expectedRows)
{
    // Percent of the expected names plus 5: offset 50000, index 0 and 426000 expected give 5000000
    // / 426000 = 11, plus 5 is 16.
    return (offset + index) * 100 / expectedRows + 5;
}

bool UpdateSciNameTable(TSQLConnection& db, const std::string& address, const std::string& table,
                        std::int32_t expectedRows)
{
    WaitForm->UpperLabel->setText("Downloading Data");
    SetProgress(5);
    WaitForm->show();
    // Lets the wait form paint before the backup statements run.
    ui().processEvents();

    try {
        CreateBackup(db, "CREATE TABLE backup (Name TEXT)", "INSERT INTO backup(Name) SELECT Name FROM " + table);
    } catch (const SqlError& e) {
        WaitForm->hide();
        ui().showMessage(std::string("Unable to create database backup. ") + e.what() + ". Exiting.");
        return false;
    }

    // The table is emptied and refilled inside one transaction: until it commits, a failure
    // (or a killed process) leaves the old names. A failing DELETE is not caught here.
    auto replace = std::make_unique<SqlTransaction>(db);
    db.ExecuteDirect(QString::fromStdString("DELETE FROM " + table));

    const std::int64_t pageSize = NamePageSize(expectedRows);
    // Guards against a portal that never sends a short page. Lichen names expect 50000, so full
    // pages of 10000 may reach offset 90000, and a full page there fails the update.
    const std::int64_t mostRows = 2 * static_cast<std::int64_t>(expectedRows);
    const std::string insertHead = "INSERT INTO " + table + " (Name) VALUES ";
    std::int64_t stored = 0;
    std::int64_t leftOut = 0;
    try {
        for (std::int64_t offset = 0;; offset += pageSize) {
            const WebText page = FetchWebText(address + "?limit=" + std::to_string(pageSize) +
                                              "&offset=" + std::to_string(offset));
            if (!page.ok) throw UpdateStopped("the names from offset " + std::to_string(offset) + " did not arrive");
            NameRecords read = ReadNameRecords(page.text);
            const std::string what = " (" + page.describe() + ", offset " + std::to_string(offset) + ")";
            if (!page.successStatus()) throw UpdateStopped("the portal answered with an error status" + what);
            if (read.form == NameRecords::Form::Foreign) throw UpdateStopped("the portal's answer held no names" + what);
            if (read.form == NameRecords::Form::CutOff)
                throw UpdateStopped("the portal's answer broke off before its list of names closed" + what);
            const auto count = static_cast<std::int64_t>(read.names.size());
            // The bar moves once per thousand names: a page of 10000 moves it ten times.
            for (std::int64_t i = 0; i < count; i += 1000) SetProgress(NameProgress(offset, i, expectedRows));
            // A list that is an exact multiple of the page size ends with an empty one.
            if (read.records == 0 && stored > 0) break;
            // With nothing stored yet, a page without names fails the update unless it is a full
            // page of nameless records; such a page lets the loop go on to the next one.
            if (stored + count == 0 && read.records != pageSize)
                throw UpdateStopped("the portal's answer held no names" + what);

            SqlValues values;
            values.reserve(read.names.size());
            for (std::string& name : read.names) values.emplace_back(std::move(name));
            // Skipped for an empty list, since InsertRows would then issue the head alone.
            if (!values.empty()) InsertRows(db, insertHead, 1, std::move(values));
            stored += count;
            leftOut += read.nameless;
            // The page's records, named or not, tell whether another page follows.
            if (read.records != pageSize) break;
            if (offset + pageSize >= mostRows)
                throw UpdateStopped("The portal kept sending full pages past " + std::to_string(mostRows) +
                                    " names, twice the number expected");
        }
        // Reached only when the loop ends by break; every throw above goes to the catch with the
        // transaction still open.
        replace->Commit();
    } catch (const std::exception& e) {
        // The old rows are back at once; the copy in backup is put back as well, in one transaction.
        replace.reset();
        WaitForm->close();
        ui().showMessage(std::string("Error. ") + e.what() + ". Restoring backup.");
        // Issued after the transaction is reset, so the restore opens a transaction of its own.
        RestoreFromBackup(db, table, "INSERT INTO " + table + "(Name) SELECT Name FROM backup");
        ui().showMessage("Database restored from backup.");
        return false;
    }

    if (leftOut > 0)
        ui().showMessage("The portal sent " + std::to_string(leftOut) +
                         (leftOut == 1 ? " record without a scientific name; it was" :
                                         " records without a scientific name; they were") +
                         " left out of " + table + ".");
    // During Update All the wait form stays open, and RunUpdateAll gives the one closing message.
    if (!UpdatingAll) {
        WaitForm->close();
        ui().showMessage("Update complete");
    }
    return true;
}
