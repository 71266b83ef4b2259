#include "EmptyDatabase.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

const char* const Schema =
    "CREATE TABLE VascSciName (Name TEXT);"
    "CREATE TABLE LichSciName (Name TEXT);"
    "CREATE TABLE BryoSciName (Name TEXT);"
    "CREATE TABLE LichExsiccati (Abbrev TEXT, Title TEXT, Tid INTEGER);"
    "CREATE TABLE BryoExsiccati (Abbrev TEXT, Title TEXT, Tid INTEGER);"
    "CREATE TABLE Countries (Country TEXT, State TEXT, County TEXT);"
    // The name look-up runs at every keystroke with "Name LIKE ?": an index in LIKE's own
    // letter-case rule lets SQLite search the typed prefix instead of reading every row.
    "CREATE INDEX VascSciNameByName ON VascSciName (Name COLLATE NOCASE);"
    "CREATE INDEX LichSciNameByName ON LichSciName (Name COLLATE NOCASE);"
    "CREATE INDEX BryoSciNameByName ON BryoSciName (Name COLLATE NOCASE);";

}  // namespace

EmptyDatabaseResult CreateEmptyDatabase(const std::string& path, std::string& error)
{
    if (::access(path.c_str(), F_OK) == 0) return EmptyDatabaseResult::AlreadyThere;

    // Build the database under a hidden name beside the target and publish it with link(),
    // which never replaces: a build killed half-way leaves no half-made Quenwick.db behind.
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string temp = folder + ".quenwick-new-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = std::string("cannot create a file in the folder of ") + path + ": " + std::strerror(errno);
        return EmptyDatabaseResult::Failed;
    }
    ::fchmod(fd, 0644);
    ::close(fd);

    sqlite3* db = nullptr;
    char* message = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, Schema, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        error = message ? message : (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_free(message);
        sqlite3_close(db);
        ::unlink(temp.c_str());
        return EmptyDatabaseResult::Failed;
    }
    sqlite3_close(db);

    const int linked = ::link(temp.c_str(), path.c_str());
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    if (linked == 0) return EmptyDatabaseResult::Created;
    if (linkErrno == EEXIST) return EmptyDatabaseResult::AlreadyThere;
    error = std::string("cannot create ") + path + ": " + std::strerror(linkErrno);
    return EmptyDatabaseResult::Failed;
}
