/*
 * Helpers for the reference-table updates: CreateBackup copies a table into a fresh `backup`
 * table, InsertRows binds rows into multi-row INSERT statements sized to SQLite's limit on bound
 * variables, and RestoreFromBackup puts the copy back. A caller runs CreateBackup before changing
 * a table, so that RestoreFromBackup has rows to copy back.
 */
#include "ReferenceTables.h"

#include <algorithm>
#include <iterator>
#include <sqlite3.h>

void CreateBackup(TSQLConnection& db, const std::string& createBackup, const std::string& copyRows)
{
    // Dropping first lets the CREATE succeed when an earlier run left a backup table behind; the
    // three statements run outside any transaction.
    db.ExecuteDirect("DROP TABLE IF EXISTS backup");
    db.ExecuteDirect(QString::fromStdString(createBackup));
    db.ExecuteDirect(QString::fromStdString(copyRows));
}

namespace {

// Builds the head plus one placeholder group per row, joined by commas: columns 2 and rows 3 give
// head + "(?, ?),(?, ?),(?, ?)".
std::string RowsText(const std::string& insertHead, std::size_t columns, std::size_t rows)
{
    std::string row = "(";
    for (std::size_t c = 0; c < columns; ++c) row += c ? ", ?" : "?";
    row += ")";
    std::string sql;
    sql.reserve(insertHead.size() + rows * (row.size() + 1));
    sql += insertHead;
    for (std::size_t r = 0; r < rows; ++r) {
        if (r) sql += ',';
        sql += row;
    }
    return sql;
}

}  // namespace

void InsertRows(TSQLConnection& db, const std::string& insertHead, std::size_t columns, SqlValues values)
{
    const std::size_t rows = values.size() / columns;
    // A negative new value only reads SQLITE_LIMIT_VARIABLE_NUMBER without changing it. With a
    // limit of 32766 and one column, 50000 names go in as 32766 rows and then 17234.
    const int limit = sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1);
    const std::size_t rowsPerStatement = std::max<std::size_t>(1, static_cast<std::size_t>(limit) / columns);
    if (rows <= rowsPerStatement) {
        db.ExecuteDirect(QString::fromStdString(RowsText(insertHead, columns, rows)), values);
        return;
    }
    SqlSavepoint all(db);
    // The full-size text is built once and reused for every full chunk; only the last, shorter
    // chunk gets a text of its own.
    const std::string full = RowsText(insertHead, columns, rowsPerStatement);
    for (std::size_t first = 0; first < rows; first += rowsPerStatement) {
        const std::size_t count = std::min(rowsPerStatement, rows - first);
        const auto begin = values.begin() + static_cast<std::ptrdiff_t>(first * columns);
        SqlValues part(std::make_move_iterator(begin),
                       std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(count * columns)));
        db.ExecuteDirect(QString::fromStdString(count == rowsPerStatement ? full : RowsText(insertHead, columns, count)),
                         part);
    }
    all.Release();
}

void RestoreFromBackup(TSQLConnection& db, const std::string& table, const std::string& copyBack)
{
    SqlTransaction restore(db);
    db.ExecuteDirect(QString::fromStdString("DELETE FROM " + table));
    db.ExecuteDirect(QString::fromStdString(copyBack));
    restore.Commit();
}
