#include <charconv>
#include <stdexcept>
#include "ReferenceTables.h"
#include "ReferenceUpdates.h"
#include "Globals.h"
#include "Ui.h"
#include "Wait.h"
#include "WebText.h"

namespace {

// One request asks for this many series.
constexpr std::size_t RequestLimit = 1000;

constexpr std::string_view IdKey = "ometid\":";

// What ends an unquoted value in JSON (a comma before a quote is gone after the download).
bool EndsNumber(char c)
{
    return c == ',' || c == '}' || c == ']' || c == '"' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the run of digits that starts at `from` ends.
std::size_t DigitsEnd(std::string_view text, std::size_t from)
{
    while (from < text.size() && text[from] >= '0' && text[from] <= '9') ++from;
    return from;
}

// The value after an identifier key, as far as the series pattern and the refusal care.
struct Identifier {
    bool taken = false;    // a plain run of digits that fits 64 bits, ended where JSON ends a number
    std::int64_t value = 0;
    std::string_view text;  // as the page writes it: up to where a value ends, a quoted one with its quotes
};

Identifier ReadIdentifier(std::string_view page, std::size_t at)
{
    Identifier id;
    // Blanks before a value are named with it (the pattern takes no blank); blanks alone are no value.
    std::size_t value = at;
    while (value < page.size() && portal_json::IsBlank(page[value])) ++value;
    std::size_t end = value;
    if (value < page.size() && page[value] == '"') {
        end = page.find('"', value + 1);
        end = end == std::string_view::npos ? page.size() : end + 1;
        // A key after the colon: the value was empty, and its comma went with the download.
        std::size_t next = end;
        while (next < page.size() && portal_json::IsBlank(page[next])) ++next;
        if (next < page.size() && page[next] == ':') end = value;
    } else {
        while (end < page.size() && !EndsNumber(page[end])) ++end;
    }
    if (end > value) id.text = page.substr(at, end - at);
    const std::size_t digitsEnd = DigitsEnd(page, at);
    // A fraction or an exponent is no identifier, and a colon or letter after the digits neither.
    if (digitsEnd > at && digitsEnd == end) {
        const auto [stop, error] = std::from_chars(page.data() + at, page.data() + digitsEnd, id.value);
        id.taken = error == std::errc() && stop == page.data() + digitsEnd;
    }
    return id;
}

// How an identifier is named to the operator: never empty, never a page long.
std::string Shown(std::string_view id)
{
    constexpr std::size_t Longest = 40;
    if (id.empty()) return "(empty)";
    if (id.size() <= Longest) return std::string(id);
    std::size_t cut = Longest;
    while (cut > 0 && (static_cast<unsigned char>(id[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 sequence
    return std::string(id.substr(0, cut)) + "...";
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

// Where the series pattern matches at an identifier key, and its groups: what PCRE would give
// for ometid":([0-9]+)[^:]+:"([^"]+)[^:]+:"([^"]+) anchored there, in constant time for keys met
// in page order. Tried blindly, the pattern's overlapping runs ([0-9]+ then [^:]+, [^"]+ then
// [^:]+) make a key without a match cost time in the length of the page after it.
class ExsiccataMatcher {
public:
    struct Match {
        std::string_view title;   // group 2
        std::string_view abbrev;  // group 3
        std::size_t end = 0;
    };

    explicit ExsiccataMatcher(std::string_view page)
        : page_(page), colonAfterId_(page, ':'), titleEnd_(page, '"'), colonAfterTitle_(page, ':'),
          abbrevEnd_(page, '"') {}

    bool matchAt(std::size_t key, Match& match)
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
        // The whole title, when a value follows the next colon.
        if (const std::size_t next = colonAfterTitle_(quote); valueAfter(next))
            return found(title, quote, next + 2, match);
        // Else only a title ending in a colon can give its last two characters to the run and
        // that colon: a colon earlier in it is never followed by a quote.
        if (page_[quote - 1] == ':' && quote - 2 > title && page_[quote - 2] != ':' && valueAfter(quote - 1))
            return found(title, quote - 2, quote + 1, match);
        return false;
    }

private:
    // A colon followed by a quote and a non-empty value.
    bool valueAfter(std::size_t colon) const
    {
        return colon != std::string_view::npos && colon + 2 < page_.size() && page_[colon + 1] == '"' &&
               page_[colon + 2] != '"';
    }

    // The abbreviation runs up to the next quote, or to the end of the page.
    bool found(std::size_t title, std::size_t titleEnd, std::size_t abbrev, Match& match)
    {
        std::size_t end = abbrevEnd_(abbrev);
        if (end == std::string_view::npos) end = page_.size();
        match = {page_.substr(title, titleEnd - title), page_.substr(abbrev, end - abbrev), end};
        return true;
    }

    std::string_view page_;
    NextOf colonAfterId_;
    NextOf titleEnd_;
    NextOf colonAfterTitle_;
    NextOf abbrevEnd_;
};

}  // namespace

FoundExsiccatae ExtractExsiccatae(std::string_view page)
{
    FoundExsiccatae found;
    // Where each element of the list stands, to tell which series a key belongs to.
    struct Span {
        std::size_t begin;
        std::size_t end;
    };
    std::vector<Span> elements;
    found.form = ReadRecordList(
        page,
        [&](portal_json::JsonCursor& cursor) {
            const std::size_t begin = cursor.position();
            const portal_json::Step step = cursor.skipValue();
            elements.push_back({begin, cursor.position()});
            return step;
        },
        &found.listClosed);
    found.listed = elements.size();

    // Elements that gave a row or had an identifier named, each once; keys come in page order.
    std::size_t element = 0;
    std::size_t accounted = 0;
    std::size_t lastAccounted = elements.size();
    const auto account = [&](std::size_t key) {
        while (element < elements.size() && elements[element].end <= key) ++element;
        if (element < elements.size() && elements[element].begin <= key && element != lastAccounted) {
            lastAccounted = element;
            ++accounted;
        }
    };

    ExsiccataMatcher matcher(page);
    ExsiccataMatcher::Match match;
    std::size_t key = page.find(IdKey);
    while (key != std::string_view::npos) {
        // The pattern takes the leading digits of 1.5, 1e3 or 12:; such an identifier is named instead.
        const Identifier id = ReadIdentifier(page, key + IdKey.size());
        if (!id.taken) {
            found.refusedIds.push_back(Shown(id.text));
            account(key);
        }
        if (matcher.matchAt(key, match)) {
            if (id.taken) {
                found.records.push_back({id.value, std::string(match.title), std::string(match.abbrev)});
                account(key);
            }
            key = page.find(IdKey, match.end);
        } else {
            key = page.find(IdKey, key + 1);
        }
    }
    found.unread = found.listed - accounted;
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

    try {
        CreateBackup(db, "CREATE TABLE backup (Abbrev TEXT, Title TEXT, Tid INT)",
                     "INSERT INTO backup(Abbrev, Title, Tid) SELECT * FROM " + table);
    } catch (const SqlError& e) {
        ui().showMessage(std::string("Unable to create database backup. ") + e.what() + ".  Exiting.");
        return false;
    }

    // Only a whole list with a success status counts; its series are not taken from anything less.
    std::string unusable;
    if (!page.successStatus())
        unusable = "the portal answered with an error status (" + page.describe() + ")";
    else if (found.form == ListForm::Foreign && !found.listClosed)
        unusable = "the portal's answer held no exsiccatae (" + page.describe() + ")";
    else if (found.form == ListForm::Foreign)
        unusable = "the portal's answer held more text after its list of exsiccatae closed (" + page.describe() + ")";
    else if (found.form == ListForm::CutOff)
        unusable = "the portal's answer broke off before its list of exsiccatae closed (" + page.describe() + ")";

    const std::vector<ExsiccataRecord>& records = found.records;
    if (unusable.empty() && !found.refusedIds.empty()) {
        std::string refused;
        for (const std::string& id : found.refusedIds) refused += (refused.empty() ? "" : ", ") + id;
        ui().showMessage("These exsiccatae were left out of " + table +
                         ": their identifiers are negative, too large or not plain whole numbers: " + refused);
    }

    try {
        if (!unusable.empty()) throw std::runtime_error(unusable);
        // Without a row the database would only say that the INSERT is incomplete.
        if (records.empty()) {
            const std::string how = " (" + page.describe() + ")";
            if (found.listed == 0) throw std::runtime_error("the portal's answer held no exsiccatae" + how);
            if (found.listed == 1)
                throw std::runtime_error("the one series in the portal's list of exsiccatae could not be read" + how);
            throw std::runtime_error("none of the " + std::to_string(found.listed) +
                                     " series in the portal's list of exsiccatae could be read" + how);
        }
        SqlValues values;
        values.reserve(records.size() * 3);
        for (const ExsiccataRecord& record : records) {
            values.emplace_back(static_cast<long long>(record.tid));
            values.emplace_back(record.title);
            values.emplace_back(record.abbrev);
        }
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

    // Series named above as refused are not counted again.
    if (found.unread > 0)
        ui().showMessage("The portal sent " + std::to_string(found.unread) + " exsiccata series that could not be read; " +
                         (found.unread == 1 ? "it was" : "they were") + " left out of " + table + ".");
    // A full first page, whatever of it was taken, may have more behind it.
    if (found.listed >= RequestLimit)
        ui().showMessage("The portal sent " + std::to_string(found.listed) + " exsiccatae for " + table +
                         ", as many as one request asks for: the table may be incomplete.");
    if (!UpdatingAll) {
        WaitForm->hide();
        ui().showMessage("Update complete.");
    }
    return true;
}
