#include <charconv>
#include <stdexcept>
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

constexpr std::string_view IdKey = "ometid\":";

// Where the run of digits that starts at `from` ends.
std::size_t DigitsEnd(std::string_view text, std::size_t from)
{
    while (from < text.size() && text[from] >= '0' && text[from] <= '9') ++from;
    return from;
}

bool ToIdentifier(const std::string& digits, std::int64_t& value)
{
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

// The first place of one character at or after a point, remembered: asked at points that only
// grow, it reads each byte of the page once.
class NextOf {
public:
    NextOf(std::string_view text, char wanted) : text_(text), wanted_(wanted) {}
    std::size_t operator()(std::size_t from)
    {
        if (from < askedFrom_ || from > found_) {
            found_ = text_.find(wanted_, from);
            askedFrom_ = from;
        }
        return found_;
    }

private:
    std::string_view text_;
    char wanted_;
    std::size_t askedFrom_ = std::string_view::npos;
    std::size_t found_ = std::string_view::npos;
};

// Tells exactly whether the series pattern matches at an identifier key, in constant time for
// keys met in page order. Tried blindly, its overlapping runs ([0-9]+ then [^:]+, [^"]+ then
// [^:]+) make a key without a match cost time in the length of the page after it.
class ExsiccataMatchGuard {
public:
    explicit ExsiccataMatchGuard(std::string_view page)
        : page_(page), colonAfterId_(page, ':'), titleEnd_(page, '"'), colonAfterTitle_(page, ':') {}

    bool canMatchAt(std::size_t key)
    {
        const std::size_t digits = key + IdKey.size();
        const std::size_t end = DigitsEnd(page_, digits);
        if (end == digits) return false;
        // The run after the identifier cannot pass a colon, so it ends at the first one; when
        // that stands right after the digits, the last digit must be the run.
        const std::size_t colon = colonAfterId_(end);
        if (colon == std::string_view::npos || (colon == end && end - digits < 2)) return false;
        if (colon + 1 >= page_.size() || page_[colon + 1] != '"') return false;
        const std::size_t title = colon + 2;
        const std::size_t quote = titleEnd_(title);
        if (quote == std::string_view::npos || quote == title) return false;
        if (valueAfter(colonAfterTitle_(quote))) return true;
        // Else only a title ending in a colon can give its last two characters to the run and
        // that colon: a colon earlier in it is never followed by a quote.
        return page_[quote - 1] == ':' && quote - 2 > title && page_[quote - 2] != ':' && valueAfter(quote - 1);
    }

private:
    // A colon followed by a quote and a non-empty value.
    bool valueAfter(std::size_t colon) const
    {
        return colon != std::string_view::npos && colon + 2 < page_.size() && page_[colon + 1] == '"' &&
               page_[colon + 2] != '"';
    }

    std::string_view page_;
    NextOf colonAfterId_;
    NextOf titleEnd_;
    NextOf colonAfterTitle_;
};

}  // namespace

FoundExsiccatae ExtractExsiccatae(std::string_view page)
{
    FoundExsiccatae found;
    ExsiccataMatchGuard guard(page);
    PerlPattern::Match match;
    std::size_t key = page.find(IdKey);
    while (key != std::string_view::npos) {
        if (guard.canMatchAt(key) && ExsiccataPattern().find(page, key, match, true)) {
            found.records.push_back({std::string(match.group(page, 1)), std::string(match.group(page, 2)),
                                     std::string(match.group(page, 3))});
            key = page.find(IdKey, match.end());
            continue;
        }
        const std::size_t sign = key + IdKey.size();
        const std::size_t end = DigitsEnd(page, sign + 1);
        if (sign < page.size() && page[sign] == '-' && end > sign + 1)
            found.negativeIds.emplace_back(page.substr(sign, end - sign));
        key = page.find(IdKey, key + 1);
    }
    return found;
}

bool UpdateExsiccatiTable(TSQLConnection& db, const std::string& url, const std::string& table)
{
    const WebText page = FetchWebText(url);
    if (!page.ok) return false;
    if (page.text.empty()) {
        ui().showMessage("The portal sent an empty answer for " + table + ". The table was not changed.");
        return false;
    }
    const FoundExsiccatae found = ExtractExsiccatae(page.text);
    const std::vector<ExsiccataRecord>& records = found.records;

    try {
        CreateBackup(db, "CREATE TABLE backup (Abbrev TEXT, Title TEXT, Tid INT)",
                     "INSERT INTO backup(Abbrev, Title, Tid) SELECT * FROM " + table);
    } catch (const SqlError& e) {
        ui().showMessage(std::string("Unable to create database backup. ") + e.what() + ".  Exiting.");
        return false;
    }

    // An identifier that is negative or too large for a 64-bit integer is left out and named, never wrapped.
    SqlValues values;
    values.reserve(records.size() * 3);
    std::string refused;
    for (const std::string& id : found.negativeIds) refused += (refused.empty() ? "" : ", ") + id;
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
                         ": their identifiers are negative or too large: " + refused);

    try {
        // Without a row the database would only say that the INSERT is incomplete.
        if (values.empty()) throw std::runtime_error("the portal's answer held no exsiccatae (" + page.describe() + ")");
        SqlTransaction replace(db);
        db.ExecuteDirect(QString::fromStdString("DELETE FROM " + table));
        InsertRows(db, "INSERT INTO " + table + " (Tid, Title, Abbrev) VALUES ", 3, std::move(values));
        replace.Commit();
    } catch (const std::exception& e) {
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
