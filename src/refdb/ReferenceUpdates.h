#pragma once
// The portal updates of the look-up tables: scientific names page by page, exsiccatae in one
// request, each with a backup copy and a restore, and the commands that run them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "Database.h"
#include "PortalAddresses.h"
#include "PortalJson.h"

// One exsiccata series as the page gives it.
struct ExsiccataRecord {
    std::int64_t tid = 0;
    std::string title;
    std::string abbrev;
};
struct FoundExsiccatae {
    ListForm form = ListForm::Foreign;     // whether the answer's list of series closes
    bool listClosed = false;               // the list closed, whatever follows it
    std::size_t listed = 0;                // the elements of that list, taken or not
    // Elements of the list that gave no row and hold no identifier named in refusedIds: each
    // series the operator is told of once, by one message or the other.
    std::size_t unread = 0;
    std::vector<ExsiccataRecord> records;  // the pattern's matches with a taken identifier, in page order
    // Identifiers that are no plain integer fitting 64 bits (negative, too large, a fraction,
    // an exponent, quoted, empty, ...) as the page writes them (a long one shortened), in page
    // order. Their series are left out, matched or not.
    std::vector<std::string> refusedIds;
};
// Finds what a plain search with the series pattern finds, those with an identifier that is no
// plain integer named instead, and whether the list closes; in time linear in the page.
FoundExsiccatae ExtractExsiccatae(std::string_view page);

// Names per request: 50000 for a table of at least 100000 names, else 10000.
std::int64_t NamePageSize(std::int32_t expectedRows);
// Progress bar position at name `index` of the page that starts at `offset`.
std::int64_t NameProgress(std::int64_t offset, std::int64_t index, std::int32_t expectedRows);

// Refills a scientific-name table from the taxonomy address (without its query), page by page
// until a page holds fewer records than asked for. The table is replaced inside one transaction;
// any failure, a page that is no whole list of records included, leaves its old rows. Reports
// to the operator itself; true when the new names were stored.
bool UpdateSciNameTable(TSQLConnection& db, const std::string& address, const std::string& table,
                        std::int32_t expectedRows);

// Refills an exsiccata table from one request of the exsiccata address. True when stored.
bool UpdateExsiccatiTable(TSQLConnection& db, const std::string& url, const std::string& table);

// The menu commands, with the addresses to use (the menu passes PortalAddresses::Online()).
enum class NameTable { Vascular, Lichen, Bryophyte };
enum class ExsiccataTable { Lichen, Bryophyte };
// Asks its question unless Update All runs; false after Cancel or a failed update.
bool RunNameUpdate(TSQLConnection& db, NameTable which, const PortalAddresses& portals);
bool RunExsiccataUpdate(TSQLConnection& db, ExsiccataTable which, const PortalAddresses& portals);
// The five updates in a row under one question, ending with one message.
void RunUpdateAll(TSQLConnection& db, const PortalAddresses& portals);
