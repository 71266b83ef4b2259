/*
 * Wraps SQLite in RAII pieces. Statement prepares exactly one SQL statement, binds values and
 * steps it. TSQLConnection opens an existing file read-write, proves it is a database, then hands
 * its handle to ExecuteDirect and TSQLQuery. A query copies every result row into memory as text
 * with null flags, then walks them with a cursor. The transaction and savepoint guards undo their
 * work in the destructor unless Commit or Release ran. Every failure is raised as SqlError.
 */
#include "Database.h"

#include <sqlite3.h>

namespace {

// Owns a prepared statement for one call.
class Statement {
public:
    Statement(sqlite3* db, const UnicodeString& sql) : db_(db)
    {
        // The byte length is passed explicitly, so SQLite needs no terminator.
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &stmt_, &tail) != SQLITE_OK)
            throw SqlError(sqlite3_errmsg(db));
        // SQLite answers OK with no statement for text that is empty or holds only whitespace or
        // comments.
        if (!stmt_) throw SqlError("empty statement");
        // One statement per call: trailing text would be skipped silently otherwise.
        for (const char* p = tail; p && *p; ++p) {
            if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
                sqlite3_finalize(stmt_);  // the destructor does not run for a throwing constructor
                throw SqlError("only one statement may be run at a time");
            }
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(const SqlValues& values)
    {
        const int wanted = sqlite3_bind_parameter_count(stmt_);
        // The count must match exactly: two placeholders given three values throws before anything
        // is bound.
        if (wanted != static_cast<int>(values.size()))
            throw SqlError("the statement takes " + std::to_string(wanted) + " values, " +
                           std::to_string(values.size()) + " given");
        for (int i = 0; i < wanted; ++i) {
            const SqlValue& v = values[static_cast<std::size_t>(i)];
            int rc = SQLITE_OK;
            switch (v.kind()) {
            // SQLite numbers parameters from 1, hence i + 1.
            case SqlValue::Kind::Null: rc = sqlite3_bind_null(stmt_, i + 1); break;
            case SqlValue::Kind::Integer: rc = sqlite3_bind_int64(stmt_, i + 1, v.integer()); break;
            case SqlValue::Kind::Real: rc = sqlite3_bind_double(stmt_, i + 1, v.real()); break;
            case SqlValue::Kind::Text:
                rc = sqlite3_bind_text(stmt_, i + 1, v.text().data(), static_cast<int>(v.text().size()),
                                       SQLITE_TRANSIENT);
                break;
            }
            if (rc != SQLITE_OK) throw SqlError(sqlite3_errmsg(db_));
        }
    }

    // True while a row is ready.
    bool step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Any other result, including SQLITE_BUSY once the busy timeout runs out, throws.
        throw SqlError(sqlite3_errmsg(db_));
    }

    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace

TSQLConnection::~TSQLConnection()
{
    Close();
}

void TSQLConnection::Open(const std::string& path)
{
    Close();
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file fails here.
    const int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        // The handle is usually allocated even when opening fails, and then carries the message.
        // If it is null, the code's generic text is used.
        const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw SqlError(reason);
    }
    // Opening is lazy: only reading the schema shows that the file is a database at all.
    char* error = nullptr;
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        sqlite3_close(db);
        throw SqlError(reason);
    }
    // A locked database is retried for up to 2000 ms before a statement reports busy.
    sqlite3_busy_timeout(db, 2000);
    // db_ is set only after every check, so a failed Open leaves the connection closed (Close ran
    // first).
    db_ = db;
}

void TSQLConnection::Close()
{
    // sqlite3_close_v2 defers the close while unfinalized statements remain.
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

sqlite3* TSQLConnection::handle() const
{
    if (!db_) throw SqlError("the database is not open");
    return db_;
}

int TSQLConnection::ExecuteDirect(const UnicodeString& sql, const SqlValues& values)
{
    Statement statement(handle(), sql);
    statement.bind(values);
    // Steps to completion, discarding any rows.
    while (statement.step()) {
    }
    return sqlite3_changes(db_);
}

void TSQLQuery::setSQL(const UnicodeString& sql)
{
    Close();
    sql_ = sql;
}

void TSQLQuery::Close()
{
    active_ = false;
    columns_.clear();
    rows_.clear();
    nulls_.clear();
    row_ = 0;
}

void TSQLQuery::Open(const SqlValues& values)
{
    Close();
    Statement statement(connection_.handle(), sql_);
    statement.bind(values);
    // Column names are read before stepping, so they are known even when no row comes back.
    const int columnCount = sqlite3_column_count(statement.get());
    for (int c = 0; c < columnCount; ++c)
        columns_.push_back(QString::fromUtf8(sqlite3_column_name(statement.get(), c)));
    // A statement that fails part-way leaves no rows: half an answer must not read as a whole one.
    try {
        while (statement.step()) {
            std::vector<QString> row;
            std::vector<bool> nulls;
            row.reserve(static_cast<std::size_t>(columnCount));
            for (int c = 0; c < columnCount; ++c) {
                // Every column is fetched as text, with SQLite converting numbers. A NULL yields a
                // null pointer, which is recorded in nulls_ and stored as an empty QString.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
                const int bytes = sqlite3_column_bytes(statement.get(), c);
                nulls.push_back(text == nullptr);
                row.push_back(text ? QString::fromUtf8(text, bytes) : QString());
            }
            rows_.push_back(std::move(row));
            nulls_.push_back(std::move(nulls));
        }
    } catch (...) {
        // Close clears the column names as well, and the query stays inactive.
        Close();
        throw;
    }
    active_ = true;
    First();
}

void TSQLQuery::Next()
{
    // Stops at one past the last row, which is the Eof state.
    if (row_ < rows_.size()) ++row_;
}

SqlField TSQLQuery::FieldByName(const QString& name) const
{
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        // Matching ignores letter case, and the first of two same-named columns wins.
        if (columns_[c].compare(name, Qt::CaseInsensitive) != 0) continue;
        // At Eof the column is reported as null with no text, so AsString gives an empty string.
        if (Eof()) return SqlField(nullptr, true);
        return SqlField(&rows_[row_][c], nulls_[row_][c]);
    }
    // An unknown name throws even when the result has no rows.
    throw SqlError("Field '" + name.toStdString() + "' not found");
}

SqlTransaction::SqlTransaction(TSQLConnection& connection) : connection_(connection)
{
    // If BEGIN throws, the object is never constructed and its destructor does not run.
    connection_.ExecuteDirect("BEGIN TRANSACTION");
}

SqlTransaction::~SqlTransaction()
{
    if (!open_) return;
    try {
        // Errors are swallowed here so the destructor never throws.
        connection_.ExecuteDirect("ROLLBACK");
    } catch (const SqlError&) {
        // A failed statement may already have ended the transaction; nothing is left to undo.
    }
}

void SqlTransaction::Commit()
{
    connection_.ExecuteDirect("COMMIT");
    // open_ is cleared only after COMMIT succeeds; if COMMIT throws, the destructor still tries
    // ROLLBACK.
    open_ = false;
}

SqlSavepoint::SqlSavepoint(TSQLConnection& connection) : connection_(connection)
{
    // Every guard uses this name; SQLite resolves a repeated name to the innermost savepoint.
    connection_.ExecuteDirect("SAVEPOINT quenwick_rows");
}

SqlSavepoint::~SqlSavepoint()
{
    if (!open_) return;
    try {
        // ROLLBACK TO undoes the changes but keeps the savepoint, so RELEASE must follow to remove
        // it.
        connection_.ExecuteDirect("ROLLBACK TO quenwick_rows");
        connection_.ExecuteDirect("RELEASE quenwick_rows");
    } catch (const SqlError&) {
        // A failed statement may already have ended the transaction; nothing is left to undo.
    }
}

void SqlSavepoint::Release()
{
    connection_.ExecuteDirect("RELEASE quenwick_rows");
    // As with Commit, a failed RELEASE leaves open_ set for the destructor.
    open_ = false;
}
