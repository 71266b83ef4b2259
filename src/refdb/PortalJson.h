#pragma once
// Walking the portals' JSON answers as the download leaves them: a list of records, or an
// object holding one as "results". An answer counts only when that list closes and nothing but
// blanks follows the answer; both updates read their pages by this rule.
#include <cstddef>
#include <string>
#include <string_view>

enum class ListForm {
    Whole,    // the list closes, and the answer after it
    CutOff,   // the list began but the text ends before it closes
    Foreign,  // no such list: an error page, another format, compressed bytes
};

namespace portal_json {

// How far a piece of the text could be read.
enum class Step { Read, Ended, Bad };

inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Walks JSON text whose separating commas may be missing (the download removes every comma
// before a double quote). Strings are taken as they stand: a backslash only keeps the next
// character from ending the string.
class JsonCursor {
public:
    explicit JsonCursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return at_ >= text_.size(); }
    std::size_t position() const { return at_; }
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

// Moves the cursor onto the "[" of the record list: the whole text, or the "results" member of
// an object. insideObject tells which.
inline bool FindRecordList(JsonCursor& cursor, bool& insideObject)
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

inline ListForm FormAfter(Step step)
{
    return step == Step::Ended ? ListForm::CutOff : ListForm::Foreign;
}

}  // namespace portal_json

// Walks the answer's record list, handing each element to readRecord(cursor) with the cursor
// on it; readRecord passes over the whole element. Linear in the text. listClosed, when given,
// is set once the list's closing bracket is reached, so that a whole list with something wrong
// after it can be told from no list.
template <class ReadRecord>
ListForm ReadRecordList(std::string_view page, ReadRecord readRecord, bool* listClosed = nullptr)
{
    using namespace portal_json;
    JsonCursor cursor(page);
    bool insideObject = false;
    if (!FindRecordList(cursor, insideObject)) return ListForm::Foreign;
    cursor.advance();
    for (;;) {
        cursor.skipSeparators();
        if (cursor.atEnd()) return ListForm::CutOff;
        if (cursor.peek() == ']') break;
        if (const Step s = readRecord(cursor); s != Step::Read) return FormAfter(s);
    }
    cursor.advance();
    if (listClosed) *listClosed = true;
    if (insideObject) {
        // The members after the list, up to the answer's closing brace.
        if (const Step s = ReadMembers(cursor, [&](std::string_view) { return cursor.skipValue(); }); s != Step::Read)
            return FormAfter(s);
    }
    cursor.skipBlanks();
    return cursor.atEnd() ? ListForm::Whole : ListForm::Foreign;
}
