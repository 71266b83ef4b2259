#include "NameRecords.h"

#include <algorithm>
#include "PortalJson.h"

namespace {

using portal_json::JsonCursor;
using portal_json::Step;

// One record, the cursor on its opening brace. The first "scientificName" and "author" of the
// record's own members count; members of nested objects do not.
Step ReadRecord(JsonCursor& cursor, std::string_view& name, std::string_view& author)
{
    bool nameSeen = false;
    bool authorSeen = false;
    cursor.advance();
    return portal_json::ReadMembers(cursor, [&](std::string_view key) {
        std::string_view* value = nullptr;
        if (key == "scientificName" && !nameSeen) {
            nameSeen = true;
            value = &name;
        } else if (key == "author" && !authorSeen) {
            authorSeen = true;
            value = &author;
        }
        return value && cursor.peek() == '"' ? cursor.readString(*value) : cursor.skipValue();
    });
}

// A name of blanks names nothing.
bool IsBlankText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), portal_json::IsBlank);
}

}  // namespace

NameRecords ReadNameRecords(std::string_view page)
{
    NameRecords read;
    read.form = ReadRecordList(page, [&](JsonCursor& cursor) {
        ++read.records;
        std::string_view name;
        std::string_view author;
        const Step s = cursor.peek() == '{' ? ReadRecord(cursor, name, author) : cursor.skipValue();
        if (s != Step::Read) return s;
        if (IsBlankText(name)) {
            ++read.nameless;
            return s;
        }
        std::string value;
        value.reserve(name.size() + 1 + author.size());
        value.append(name).append(1, ' ').append(author);
        read.names.push_back(std::move(value));
        return s;
    });
    return read;
}
