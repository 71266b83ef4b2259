#include <algorithm>
#include <cstring>
#include <stdexcept>
#include "ClampedProgressBar.h"
#include "Globals.h"
#include "PerlPattern.h"
#include "ReferenceTables.h"
#include "ReferenceUpdates.h"
#include "Ui.h"
#include "Wait.h"
#include "WebText.h"

#include <QLabel>

namespace {

const PerlPattern& NamePattern()
{
    static const PerlPattern pattern(R"(author":"([^"]*)(.*?)scientificName":"([^"]+))");
    return pattern;
}

constexpr std::string_view AuthorKey = "author\":\"";
constexpr std::string_view NameKey = "scientificName\":\"";

// Finds, ahead of the pattern, the "author" keys that cannot start a match, so a page of many
// authors without names is not searched again from each of them to the end of its line.
class NameMatchGuard {
public:
    explicit NameMatchGuard(std::string_view page) : page_(page), nextLineEnd_(page.find('\n')) {}

    // The first name key at or after `from` whose value is not empty, or npos.
    std::size_t nameAtOrAfter(std::size_t from)
    {
        if (name_ != std::string_view::npos && name_ >= from) return name_;
        if (from < searched_) from = searched_;
        for (std::size_t at = page_.find(NameKey, from); at != std::string_view::npos;
             at = page_.find(NameKey, at + 1)) {
            const std::size_t value = at + NameKey.size();
            if (value < page_.size() && page_[value] != '"') {
                name_ = at;
                noteLineEndsBefore(at);
                return at;
            }
        }
        searched_ = page_.size();
        name_ = std::string_view::npos;
        return name_;
    }

    // Whether the pattern matches from the author key at `key`. The author value runs to the
    // next double quote; from there "." cannot pass a line feed. So a match exists exactly when
    // the next name key lies inside that run, or no line feed lies between the run's end and it.
    bool canMatchAt(std::size_t key)
    {
        const std::size_t value = key + AuthorKey.size();
        const std::size_t name = nameAtOrAfter(value);
        if (name == std::string_view::npos) return false;
        const std::size_t quote = page_.find('"', value);
        if (name < quote) return true;
        return lastLineEnd_ == std::string_view::npos || lastLineEnd_ < quote;
    }

    bool noNameAhead(std::size_t from) { return nameAtOrAfter(from) == std::string_view::npos; }

private:
    // Keeps lastLineEnd_ at the last line feed before `end`; ends only grow, so each byte is read once.
    void noteLineEndsBefore(std::size_t end)
    {
        while (nextLineEnd_ != std::string_view::npos && nextLineEnd_ < end) {
            lastLineEnd_ = nextLineEnd_;
            nextLineEnd_ = page_.find('\n', nextLineEnd_ + 1);
        }
    }

    std::string_view page_;
    std::size_t name_ = std::string_view::npos;
    std::size_t lastLineEnd_ = std::string_view::npos;  // last line feed before name_
    std::size_t searched_ = 0;                           // no usable name key before this
    std::size_t nextLineEnd_;                            // first line feed not yet noted
};

// Why a page loop ended without storing the names.
class UpdateStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void SetProgress(std::int64_t position)
{
    WaitForm->ProgressBar1->setPosition(static_cast<int>(std::clamp<std::int64_t>(position, -1, 1000)));
}

}  // namespace

std::vector<std::string> ExtractSciNames(std::string_view page)
{
    std::vector<std::string> names;
    NameMatchGuard guard(page);
    PerlPattern::Match match;
    std::size_t from = 0;
    for (std::size_t key = page.find(AuthorKey); key != std::string_view::npos; key = page.find(AuthorKey, from)) {
        if (guard.noNameAhead(key)) break;
        if (!guard.canMatchAt(key) || !NamePattern().find(page, key, match, true)) {
            from = key + 1;
            continue;
        }
        const std::string_view author = match.group(page, 1);
        const std::string_view name = match.group(page, 3);
        std::string value;
        value.reserve(name.size() + 1 + author.size());
        value.append(name).append(1, ' ').append(author);
        names.push_back(std::move(value));
        from = match.end();
    }
    return names;
}

std::int64_t NamePageSize(std::int32_t expectedRows)
{
    return expectedRows >= 100000 ? 50000 : 10000;
}

std::int64_t NameProgress(std::int64_t offset, std::int64_t index, std::int32_t expectedRows)
{
    return (offset + index) * 100 / expectedRows + 5;
}

bool UpdateSciNameTable(TSQLConnection& db, const std::string& address, const std::string& table,
                        std::int32_t expectedRows)
{
    WaitForm->UpperLabel->setText("Downloading Data");
    SetProgress(5);
    WaitForm->show();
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
    const std::int64_t mostRows = 2 * static_cast<std::int64_t>(expectedRows);
    const std::string insertHead = "INSERT INTO " + table + " (Name) VALUES ";
    try {
        for (std::int64_t offset = 0;; offset += pageSize) {
            const WebText page = FetchWebText(address + "?limit=" + std::to_string(pageSize) +
                                              "&offset=" + std::to_string(offset));
            std::vector<std::string> names = ExtractSciNames(page.text);
            const auto count = static_cast<std::int64_t>(names.size());
            for (std::int64_t i = 0; i < count; i += 1000) SetProgress(NameProgress(offset, i, expectedRows));
            // A list that is an exact multiple of the page size ends with an answer without names.
            if (count == 0 && offset > 0 && page.isListAnswer()) break;

            SqlValues values;
            values.reserve(names.size());
            for (std::string& name : names) values.emplace_back(std::move(name));
            InsertRows(db, insertHead, 1, std::move(values));
            if (count != pageSize) break;
            if (offset + pageSize >= mostRows)
                throw UpdateStopped("The portal kept sending full pages past " + std::to_string(mostRows) +
                                    " names, twice the number expected");
        }
        replace->Commit();
    } catch (const std::exception& e) {
        // The old rows are back at once; the copy in backup is put back as well, in one transaction.
        replace.reset();
        WaitForm->close();
        ui().showMessage(std::string("Error. ") + e.what() + ". Restoring backup.");
        RestoreFromBackup(db, table, "INSERT INTO " + table + "(Name) SELECT Name FROM backup");
        ui().showMessage("Database restored from backup.");
        return false;
    }

    if (!UpdatingAll) {
        WaitForm->close();
        ui().showMessage("Update complete");
    }
    return true;
}
