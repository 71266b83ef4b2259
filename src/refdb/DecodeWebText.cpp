#include <array>
#include <algorithm>
#include <cstring>
#include <string_view>
#include "WebText.h"

namespace {

// The fifty escapes that become characters. The first two match only as written here; the
// others also with a capital U or capital hex letters. Every other escape stays as it is.
struct Escape {
    char hex[5];
    const char* utf8;
    bool exactCase;
};
constexpr std::array<Escape, 50> Escapes{{
    {"009a", "\xC5\xA1", true},   // š, the Windows-1252 reading of byte 9A
    {"00fc", "\xC3\xBC", true},   // ü
    {"0088", "\xCB\x86", false},  // ˆ, Windows-1252 byte 88
    {"009e", "\xC5\xBE", false},  // ž, Windows-1252 byte 9E
    {"00a0", " ", false},         // a no-break space becomes a blank
    {"00a8", "\xC2\xA8", false},
    {"00a9", "\xC2\xA9", false},
    {"00b6", "\xC2\xB6", false},
    {"00ba", "\xC2\xBA", false},
    {"00bc", "\xC2\xBC", false},
    {"00c1", "\xC3\x81", false},
    {"00c2", "\xC3\x82", false},
    {"00c3", "\xC3\x83", false},
    {"00c5", "\xC3\x85", false},
    {"00c7", "\xC3\x87", false},
    {"00c9", "\xC3\x89", false},
    {"00d1", "\xC3\x91", false},
    {"00d6", "\xC3\x96", false},
    {"00d7", "\xC3\x97", false},
    {"00d8", "\xC3\x98", false},
    {"00dd", "\xC3\xAD", false},  // í, not Ý: stored names have always carried it so
    {"00e0", "\xC3\xA0", false},
    {"00e1", "\xC3\xA1", false},
    {"00e2", "\xC3\xA2", false},
    {"00e4", "\xC3\xA4", false},
    {"00e5", "\xC3\xA5", false},
    {"00e6", "\xC3\xA6", false},
    {"00e7", "\xC3\xA7", false},
    {"00e8", "\xC3\xA8", false},
    {"00e9", "\xC3\xA9", false},
    {"00ea", "\xC3\xAA", false},
    {"00eb", "\xC3\xAB", false},
    {"00ed", "\xC3\xAD", false},
    {"00ef", "\xC3\xAF", false},
    {"00f0", "\xC3\xB0", false},
    {"00f1", "\xC3\xB1", false},
    {"00f3", "\xC3\xB3", false},
    {"00f4", "\xC3\xB4", false},
    {"00f6", "\xC3\xB6", false},
    {"00f8", "\xC3\xB8", false},
    {"00fa", "\xC3\xBA", false},
    {"0105", "\xC4\x85", false},
    {"010d", "\xC4\x8D", false},
    {"011b", "\xC4\x9B", false},
    {"0144", "\xC5\x84", false},
    {"0148", "\xC5\x88", false},
    {"015f", "\xC5\x9F", false},
    {"0161", "\xC5\xA1", false},
    {"03b1", "\xCE\xB1", false},
    {"03b2", "\xCE\xB2", false},
}};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The replacement for the six characters at text[at] (a backslash), or nullptr.
const char* EscapeAt(std::string_view text, std::size_t at)
{
    if (text.size() - at < 6) return nullptr;
    const char u = text[at + 1];
    char lowered[4];
    for (int i = 0; i < 4; ++i) lowered[i] = Lower(text[at + 2 + static_cast<std::size_t>(i)]);
    for (const Escape& e : Escapes) {
        if (e.exactCase) {
            if (u == 'u' && text.compare(at + 2, 4, e.hex) == 0) return e.utf8;
        } else if ((u == 'u' || u == 'U') && std::memcmp(lowered, e.hex, 4) == 0) {
            return e.utf8;
        }
    }
    return nullptr;
}

// Rewrites the text in place: each hit found by `next` (its position and the number of
// characters it covers) is replaced by `replacement` of that hit, never longer than the hit.
template <class Next>
void Compact(std::string& text, Next next)
{
    std::size_t read = 0;
    std::size_t write = 0;
    std::string_view replacement;
    for (std::size_t at = 0, length = 0; next(text, at, length, replacement); at += length) {
        if (write != read) std::memmove(&text[write], &text[read], at - read);
        write += at - read;
        // std::copy, not memcpy: an empty replacement has no data pointer.
        std::copy(replacement.begin(), replacement.end(), text.begin() + static_cast<std::ptrdiff_t>(write));
        write += replacement.size();
        read = at + length;
    }
    if (write != read) std::memmove(&text[write], &text[read], text.size() - read);
    text.resize(write + (text.size() - read));
}

// One left-to-right pass does what the fifty steps in turn would do: two escapes can never
// overlap (a backslash cannot stand among four hex digits), and no replacement holds a
// backslash, a "u" or a hex digit, so a step never makes or breaks another step's match.
// The same pass drops every NUL: one would end the text wherever it is read back as a C string
// (a stored name would lose what follows it, its author included). Each stretch up to the next
// backslash is searched for one while it is still in the cache.
void ReplaceEscapesAndDropNuls(std::string& text)
{
    std::size_t slash = 0;  // the first backslash at or after the last stretch's start
    bool slashKnown = false;
    Compact(text, [&](const std::string& t, std::size_t& at, std::size_t& length, std::string_view& replacement) {
        for (;;) {
            // Text from `at` on is not moved yet, so a backslash found earlier is still there.
            if (!slashKnown || slash < at) slash = t.find('\\', at);
            slashKnown = true;
            const std::size_t stretch = (slash == std::string::npos ? t.size() : slash) - at;
            if (const void* nul = std::memchr(t.data() + at, '\0', stretch)) {
                at = static_cast<std::size_t>(static_cast<const char*>(nul) - t.data());
                length = 1;
                replacement = {};
                return true;
            }
            if (slash == std::string::npos) return false;
            if (const char* r = EscapeAt(t, slash)) {
                at = slash;
                replacement = r;
                length = 6;
                return true;
            }
            at = slash + 1;
        }
    });
}

// The last step: every comma that has a double quote right after it goes.
void RemoveCommasBeforeQuotes(std::string& text)
{
    Compact(text, [](const std::string& t, std::size_t& at, std::size_t& length, std::string_view& replacement) {
        at = t.find(",\"", at);
        length = 1;
        replacement = {};
        return at != std::string::npos;
    });
}

}  // namespace

UTF8String DecodeWebText(std::string body)
{
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
    ReplaceEscapesAndDropNuls(body);
    RemoveCommasBeforeQuotes(body);
    return UTF8String(std::move(body));
}
