#include "EmptyDatabase.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const char* const Schema =
    "CREATE TABLE VascSciName (Name TEXT);"
    "CREATE TABLE LichSciName (Name TEXT);"
    "CREATE TABLE BryoSciName (Name TEXT);"
    "CREATE TABLE LichExsiccati (Abbrev TEXT, Title TEXT, Tid INTEGER);"
    "CREATE TABLE BryoExsiccati (Abbrev TEXT, Title TEXT, Tid INTEGER);"
    "CREATE TABLE Countries (Country TEXT, State TEXT, County TEXT);";

}  // namespace

EmptyDatabaseResult CreateEmptyDatabase(const std::string& path, std::string& error)
{
    // Claim the name atomically: if anything of that name exists, leave it alone.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) return EmptyDatabaseResult::AlreadyThere;
        error = std::string("cannot create ") + path + ": " + std::strerror(errno);
        return EmptyDatabaseResult::Failed;
    }
    ::close(fd);

    sqlite3* db = nullptr;
    char* message = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, Schema, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error = message ? message : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_free(message);
        sqlite3_close(db);
        std::remove(path.c_str());  // the empty file we made, nobody else's
        return EmptyDatabaseResult::Failed;
    }
    sqlite3_close(db);
    return EmptyDatabaseResult::Created;
}
