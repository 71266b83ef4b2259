#pragma once
// Field values on their way into and out of XMP text. No I/O here.
#include <cstdint>
#include <string>
#include <string_view>

// A value ready to stand between quotes (quote '"' or '\'') or as element text (quote 0):
// invalid UTF-8 becomes U+FFFD, TAB, LF and CR become character references, DEL and the other
// control characters are dropped, and so are U+FFFE, U+FFFF and surrogates, every "&" becomes "&#038;", "<" and ">" become entities, a
// double quote becomes an apostrophe, and inside single quotes an apostrophe becomes "&apos;".
std::string EscapeXmlValue(std::string_view value, char quote = '"');

// Attribute value or element text back to plain UTF-8: &amp; (in any letter case), &lt;,
// &gt;, &quot;, &apos; and numeric character references are decoded; anything else stays.
std::string DecodeXmlText(std::string_view text);

// The value of a numeric character reference body ("#65", "#x41"; "#X41" too when upperX);
// false when the body is none or its value passes U+10FFFF. Callers add their own limits.
bool ParseNumericReference(std::string_view body, bool upperX, std::uint32_t& code);

// Invalid UTF-8 sequences replaced by U+FFFD.
std::string SanitizeUtf8(std::string_view text);
