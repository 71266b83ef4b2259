/*
 * Converts text to and from XML. It checks UTF-8 and replaces each invalid byte with U+FFFD,
 * escapes a value for a quoted XML value, and decodes the predefined entities and numeric
 * references back to UTF-8. ParseNumericReference is shared: the scanner calls it with the strict
 * rule, while decoding here also accepts an uppercase "X". Escaping first drops the characters XML
 * cannot hold and then sanitises, so its output is valid UTF-8.
 */
#include "XmlText.h"

#include <cstdint>

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at text[i], 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    // "\xC3\xA9" gives n 2 and code (0x3 << 6) | 0x29 = 0xE9, at least 0x80, so 2; the overlong
    // "\xC0\x80" decodes to 0, below min, so 0.
    const auto b0 = static_cast<std::uint8_t>(text[i]);
    if (b0 < 0x80) return 1;
    std::size_t n;
    std::uint32_t min;
    std::uint32_t code;
    if ((b0 & 0xE0) == 0xC0) { n = 2; min = 0x80; code = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { n = 3; min = 0x800; code = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { n = 4; min = 0x10000; code = b0 & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is invalid.
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<std::uint8_t>(text[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        code = (code << 6) | (b & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogate halves are refused.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    // XML has no place for these two.
    if (code == 0xFFFE || code == 0xFFFF) return 0;
    return n;
}

// Writes a code point up to U+10FFFF as 1 to 4 bytes: 0xE9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Only ASCII letters fold; other bytes must match exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// A numeric reference to decode: at most 8 digits, never NUL or a surrogate.
bool NumericReference(std::string_view body, std::uint32_t& code) {
    // The length is capped by form: "#" and up to 8 digits, or "#x" and up to 8 hex digits.
    const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
    if (body.size() > (hex ? 10u : 9u)) return false;
    std::uint32_t value = 0;
    if (!ParseNumericReference(body, true, value)) return false;
    // NUL and surrogate halves are not decoded, so the reference stays as its literal text.
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return false;
    code = value;
    return true;
}

// Length of an encoded character that XML cannot hold at all at text[i] (U+FFFE, U+FFFF, or a
// surrogate, which UTF-16 text with a lone half turns into), 0 for anything else.
std::size_t NonXmlCharacterLength(std::string_view text, std::size_t i) {
    if (i + 3 > text.size()) return 0;
    const auto b0 = static_cast<std::uint8_t>(text[i]), b1 = static_cast<std::uint8_t>(text[i + 1]),
               b2 = static_cast<std::uint8_t>(text[i + 2]);
    // U+FFFE and U+FFFF encode as EF BF BE and EF BF BF; ED followed by A0 to BF and a
    // continuation byte encodes U+D800 to U+DFFF.
    if (b0 == 0xEF && b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF)) return 3;
    if (b0 == 0xED && b1 >= 0xA0 && b1 <= 0xBF && (b2 & 0xC0) == 0x80) return 3;
    return 0;
}

// The text without the characters XML cannot hold, dropped like the control characters.
std::string WithoutNonXmlCharacters(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = NonXmlCharacterLength(text, i)) {
            i += n;
            continue;
        }
        out += text[i++];
    }
    return out;
}

}  // namespace

bool ParseNumericReference(std::string_view body, bool upperX, std::uint32_t& code) {
    // Needs "#" and at least one digit; "x" marks hex, and "X" does too only when upperX is set.
    if (body.size() < 2 || body[0] != '#') return false;
    const bool hex = body[1] == 'x' || (upperX && body[1] == 'X');
    const std::string_view digits = body.substr(hex ? 2 : 1);
    if (digits.empty()) return false;
    std::uint32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        // Checked after every digit, so the value before the next multiply is at most 0x10FFFF and
        // never wraps.
        if (value > 0x10FFFF) return false;
    }
    code = value;
    return true;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = Utf8SequenceLength(text, i);
        if (n == 0) {
            // Each byte that starts no valid sequence becomes one U+FFFD and the scan moves one
            // byte on: "\xC3A" gives U+FFFD, then "A".
            out += ReplacementCharacter;
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::string EscapeXmlValue(std::string_view value, char quote) {
    // The characters XML cannot hold are dropped while their bytes are whole; sanitising first
    // would turn them into U+FFFD instead of dropping them.
    const std::string clean = SanitizeUtf8(WithoutNonXmlCharacters(value));
    std::string out;
    out.reserve(clean.size() + 16);
    for (char c : clean) {
        const auto b = static_cast<std::uint8_t>(c);
        switch (c) {
            // Attribute normalisation would turn these into blanks; as references they stay.
            case '\t': out += "&#9;"; continue;
            case '\n': out += "&#10;"; continue;
            case '\r': out += "&#13;"; continue;
            default: break;
        }
        // Other control bytes and DEL are dropped; the bytes of multi-byte characters are 0x80 or
        // above and pass.
        if (b < 0x20 || b == 0x7F) continue;
        switch (c) {
            // "&" is written as a numeric reference, which DecodeXmlText turns back into "&".
            case '&': out += "&#038;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // A double quote becomes an apostrophe, which inside single quotes is a reference.
            case '"':
            case '\'':
                if (quote == '\'') out += "&apos;";
                else out += '\'';
                break;
            default: out += c;
        }
    }
    return out;
}

std::string DecodeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            const std::size_t semi = text.find(';', i);
            // A "&" without a ";" within 12 bytes, or with a body that is not recognised, is
            // copied as it stands.
            if (semi != std::string_view::npos && semi - i <= 12) {
                const std::string_view body = text.substr(i + 1, semi - i - 1);
                std::uint32_t code = 0;
                const char* plain = nullptr;
                // "amp" matches in any case; the other entity names match only in lowercase.
                if (EqualsIgnoringAsciiCase(body, "amp")) plain = "&";
                else if (body == "lt") plain = "<";
                else if (body == "gt") plain = ">";
                else if (body == "quot") plain = "\"";
                else if (body == "apos") plain = "'";
                if (plain) {
                    out += plain;
                    i = semi + 1;
                    continue;
                }
                if (NumericReference(body, code)) {
                    AppendUtf8(out, code);
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}
