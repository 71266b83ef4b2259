#include "NameRecords.h"

namespace {

// How far a piece of the text could be read.
enum class Step { Read, Ended, Bad };

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Walks JSON text whose separating commas may be missing. Strings are taken as they stand:
// a backslash only keeps the next character from ending the string.
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }
    void advance() { ++at_; }
    void skipBlanks()
    {
        while (!atEnd() && IsBlank(peek())) ++at_;
    }
    void skipSeparators()
    {
        while (!atEnd() && (IsBlank(peek()) || peek() == ',')) ++at_;
    }

    // The string at the cursor (which is on its opening quote): its characters between the quotes.
    Step readString(std::string_view& content)
    {
        const std::size_t start = ++at_;
        for (at_ = text_.find('"', at_); at_ != std::string_view::npos; at_ = text_.find('"', at_ + 1)) {
            // An odd run of backslashes before the quote ends in one that keeps it in the string.
            std::size_t backslashes = 0;
            while (at_ - backslashes > start && text_[at_ - backslashes - 1] == '\\') ++backslashes;
            if (backslashes % 2 == 0) {
                content = text_.substr(start, at_ - start);
                ++at_;
                return Step::Read;
            }
        }
        at_ = text_.size();
        return Step::Ended;
    }

    // A member's key and the colon after it; the cursor then stands on the value.
    Step readKey(std::string_view& key)
    {
        if (peek() != '"') return Step::Bad;
        if (const Step s = readString(key); s != Step::Read) return s;
        skipBlanks();
        if (atEnd()) return Step::Ended;
        if (peek() != ':') return Step::Bad;
        ++at_;
        skipBlanks();
        return atEnd() ? Step::Ended : Step::Read;
    }

    // Passes over one value of any kind, nested ones with a stack of their open brackets, so
    // no depth of nesting costs more than its length.
    Step skipValue()
    {
        const char first = peek();
        std::string_view ignored;
        if (first == '"') return readString(ignored);
        if (first != '{' && first != '[') {
            if (first != '-' && (first < '0' || first > '9') && first != 't' && first != 'f' && first != 'n')
                return Step::Bad;
            while (!atEnd() && !IsBlank(peek()) && peek() != ',' && peek() != '}' && peek() != ']' && peek() != '"')
                ++at_;
            return Step::Read;
        }
        std::string open;
        while (!atEnd()) {
            const char c = peek();
            if (c == '"') {
                if (readString(ignored) == Step::Ended) return Step::Ended;
                continue;
            }
            ++at_;
            if (c == '{' || c == '[') {
                open.push_back(c == '{' ? '}' : ']');
            } else if (c == '}' || c == ']') {
                if (c != open.back()) return Step::Bad;
                open.pop_back();
                if (open.empty()) return Step::Read;
            }
        }
        return Step::Ended;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The members of an object up to its closing brace, the cursor after the opening one. Each
// member's value is passed by readValue(key).
template <class ReadValue>
Step ReadMembers(JsonCursor& cursor, ReadValue readValue)
{
    for (;;) {
        cursor.skipSeparators();
        if (cursor.atEnd()) return Step::Ended;
        if (cursor.peek() == '}') {
            cursor.advance();
            return Step::Read;
        }
        std::string_view key;
        if (const Step s = cursor.readKey(key); s != Step::Read) return s;
        if (const Step s = readValue(key); s != Step::Read) return s;
    }
}

// One record, the cursor on its opening brace. The first "scientificName" and "author" of the
// record's own members count; members of nested objects do not.
Step ReadRecord(JsonCursor& cursor, std::string_view& name, std::string_view& author)
{
    bool nameSeen = false;
    bool authorSeen = false;
    cursor.advance();
    return ReadMembers(cursor, [&](std::string_view key) {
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

// Moves the cursor onto the "[" of the record list: the whole text, or the "results" member of
// an object. insideObject tells which.
bool FindRecordList(JsonCursor& cursor, bool& insideObject)
{
    cursor.skipBlanks();
    if (cursor.atEnd()) return false;
    insideObject = cursor.peek() == '{';
    if (!insideObject) return cursor.peek() == '[';
    cursor.advance();
    for (;;) {
        cursor.skipSeparators();
        if (cursor.atEnd() || cursor.peek() == '}') return false;
        std::string_view key;
        if (cursor.readKey(key) != Step::Read) return false;
        if (key == "results" && cursor.peek() == '[') return true;
        if (cursor.skipValue() != Step::Read) return false;
    }
}

NameRecords::Form FormAfter(Step step)
{
    return step == Step::Ended ? NameRecords::Form::CutOff : NameRecords::Form::Foreign;
}

}  // namespace

NameRecords ReadNameRecords(std::string_view page)
{
    NameRecords read;
    JsonCursor cursor(page);
    bool insideObject = false;
    if (!FindRecordList(cursor, insideObject)) return read;
    cursor.advance();
    for (;;) {
        cursor.skipSeparators();
        if (cursor.atEnd()) {
            read.form = NameRecords::Form::CutOff;
            return read;
        }
        if (cursor.peek() == ']') break;
        ++read.records;
        std::string_view name;
        std::string_view author;
        const Step s = cursor.peek() == '{' ? ReadRecord(cursor, name, author) : cursor.skipValue();
        if (s != Step::Read) {
            read.form = FormAfter(s);
            return read;
        }
        if (name.empty()) {
            ++read.nameless;
            continue;
        }
        std::string value;
        value.reserve(name.size() + 1 + author.size());
        value.append(name).append(1, ' ').append(author);
        read.names.push_back(std::move(value));
    }
    cursor.advance();
    if (insideObject) {
        // The members after the list, up to the answer's closing brace.
        if (const Step s = ReadMembers(cursor, [&](std::string_view) { return cursor.skipValue(); }); s != Step::Read) {
            read.form = FormAfter(s);
            return read;
        }
    }
    cursor.skipBlanks();
    read.form = cursor.atEnd() ? NameRecords::Form::Whole : NameRecords::Form::Foreign;
    return read;
}
