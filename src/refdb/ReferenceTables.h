#pragma once
// The statements the portal updates share: the backup copy, the rows inserted in as few
// statements as the database allows, and the restore.
#include <cstddef>
#include <string>
#include "Database.h"

// Drops `backup`, makes it anew with createBackup and fills it with copyRows. Throws SqlError.
void CreateBackup(TSQLConnection& db, const std::string& createBackup, const std::string& copyRows);

// insertHead ("INSERT INTO T (A, B) VALUES ") followed by one "(?, ?)" per row, the values
// bound in order. Rows past the database's limit on bound values go in by further statements,
// all inside one savepoint, so they are stored all or none. No row at all still issues the
// head alone, which the database rejects. Throws SqlError.
void InsertRows(TSQLConnection& db, const std::string& insertHead, std::size_t columns, SqlValues values);

// Empties the table and copies `backup` back with copyBack, in one transaction: a failure
// leaves the table as it was and throws SqlError.
void RestoreFromBackup(TSQLConnection& db, const std::string& table, const std::string& copyBack);
