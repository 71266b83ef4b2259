#pragma once
// The program's SQLite layer: one connection, a query that holds its result rows, values
// always bound (never pasted into SQL text), and a transaction guard.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>
#include "TextTypes.h"

struct sqlite3;

// Raised for every failure; what() is SQLite's error text.
class SqlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One value bound to a statement parameter (?).
class SqlValue {
public:
    enum class Kind { Null, Integer, Real, Text };
    SqlValue(std::nullptr_t) {}
    SqlValue(int v) : kind_(Kind::Integer), integer_(v) {}
    SqlValue(long v) : kind_(Kind::Integer), integer_(v) {}
    SqlValue(long long v) : kind_(Kind::Integer), integer_(v) {}
    SqlValue(double v) : kind_(Kind::Real), real_(v) {}
    SqlValue(std::string v) : kind_(Kind::Text), text_(std::move(v)) {}
    SqlValue(const char* v) : kind_(Kind::Text), text_(v) {}
    SqlValue(const QString& v) : kind_(Kind::Text), text_(v.toStdString()) {}

    Kind kind() const { return kind_; }
    std::int64_t integer() const { return integer_; }
    double real() const { return real_; }
    const std::string& text() const { return text_; }

private:
    Kind kind_ = Kind::Null;
    std::int64_t integer_ = 0;
    double real_ = 0;
    std::string text_;
};
using SqlValues = std::vector<SqlValue>;

// The connection: opened once, read-write; a missing file is an error, never created.
class TSQLConnection {
public:
    TSQLConnection() = default;
    ~TSQLConnection();
    TSQLConnection(const TSQLConnection&) = delete;
    TSQLConnection& operator=(const TSQLConnection&) = delete;

    // Opens the file and proves with one query that it is a database.
    void Open(const std::string& path);
    void Close();
    bool Connected() const { return db_ != nullptr; }

    // Runs one statement that returns no rows; answers the number of rows it changed.
    // Each statement commits by itself unless a transaction is open.
    int ExecuteDirect(const UnicodeString& sql, const SqlValues& values = {});

    sqlite3* handle() const;  // throws when not connected

private:
    sqlite3* db_ = nullptr;
};

// A column of the query's current row.
class SqlField {
public:
    SqlField(const QString* text, bool isNull) : text_(text), null_(isNull) {}
    QString AsString() const { return text_ ? *text_ : QString(); }
    bool IsNull() const { return null_; }

private:
    const QString* text_;
    bool null_;
};

// A SELECT and its result rows with a current row, read by column name (any letter case).
class TSQLQuery {
public:
    explicit TSQLQuery(TSQLConnection& connection) : connection_(connection) {}

    // Setting the statement closes the result that is still open.
    void setSQL(const UnicodeString& sql);
    const UnicodeString& SQL() const { return sql_; }
    // Binds the values in order, runs the statement and makes the first row current.
    void Open(const SqlValues& values = {});
    void Close();
    bool Active() const { return active_; }

    void First() { row_ = 0; }
    void Next();
    bool Eof() const { return row_ >= rows_.size(); }
    std::size_t RecordCount() const { return rows_.size(); }
    // Throws SqlError when the result has no such column.
    SqlField FieldByName(const QString& name) const;

private:
    TSQLConnection& connection_;
    UnicodeString sql_;
    bool active_ = false;
    std::vector<QString> columns_;
    std::vector<std::vector<QString>> rows_;
    std::vector<std::vector<bool>> nulls_;
    std::size_t row_ = 0;
};

// BEGIN TRANSACTION at once; ROLLBACK at the end of its scope unless Commit() ran.
class SqlTransaction {
public:
    explicit SqlTransaction(TSQLConnection& connection);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction&) = delete;
    SqlTransaction& operator=(const SqlTransaction&) = delete;
    void Commit();

private:
    TSQLConnection& connection_;
    bool open_ = true;
};

// SAVEPOINT now; ROLLBACK TO and RELEASE at the end of its scope unless Release() ran.
// Works inside an open transaction and outside one.
class SqlSavepoint {
public:
    explicit SqlSavepoint(TSQLConnection& connection);
    ~SqlSavepoint();
    SqlSavepoint(const SqlSavepoint&) = delete;
    SqlSavepoint& operator=(const SqlSavepoint&) = delete;
    void Release();

private:
    TSQLConnection& connection_;
    bool open_ = true;
};
