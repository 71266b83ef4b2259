// NextToken in its byte forms (AnsiString, UTF8String) and its UTF-16 form.
#include <QStringList>
#include <gtest/gtest.h>

#include "Misc.h"

namespace {
// NextToken takes the delimiter and trim flag. It returns token and leaves rest in source.
struct Case {
    const char* what;
    std::string source;
    std::string delimiter;
    bool trim;
    std::string token;
    std::string rest;
};

// All three string forms run these cases. "\r\n" cuts at the first CR LF anywhere in the source
// and falls back to a lone LF only when there is none. Trim applies only to a token cut before a
// delimiter, never to the last token. It removes tabs, control bytes and CR, but not the bytes of
// U+00A0. An empty delimiter returns the whole source and empties it.
const Case kCases[] = {
    {"first of two CR LF lines", "one\r\ntwo\r\n", "\r\n", false, "one", "two\r\n"},
    {"last CR LF line", "two\r\n", "\r\n", false, "two", ""},
    {"empty source", "", "\r\n", true, "", ""},
    {"lone LF stands in for a missing CR LF", "a\nb\nc", "\r\n", false, "a", "b\nc"},
    {"a CR LF anywhere wins over an earlier LF", "a\nb\r\nc", "\r\n", false, "a\nb", "c"},
    {"LF counts only for CR LF", "a\nb\nc", "<BR>", false, "a\nb\nc", ""},
    {"trim the key, keep the rest's blanks", "  Key :  value  ", ":", true, "Key", "  value  "},
    {"untrimmed key", "  Key :  value  ", ":", false, "  Key ", "  value  "},
    {"last token is never trimmed", "  value  ", ":", true, "  value  ", ""},
    {"delimiter first", "<BR>x<BR>", "<BR>", true, "", "x<BR>"},
    {"trim takes tabs and controls, not U+00A0", "\t\x01 \xC2\xA0x\xC2\xA0 \r|", "|", true,
     "\xC2\xA0x\xC2\xA0", ""},
    {"case matters", "aXbxc", "x", false, "aXb", "c"},
    {"multi-byte delimiter", "\"a\",\"b\"", "\",\"", false, "\"a", "b\""},
    {"UTF-8 text around the delimiter", "Zürich , Genève", ",", true, "Zürich", " Genève"},
    {"empty delimiter cuts nothing", "abc", "", true, "abc", ""},
};

TEST(NextTokenTest, AnsiStringForm)
{
    for (const Case& c : kCases) {
        // NextToken cuts the token and its delimiter off the front of source.
        AnsiString source = c.source;
        EXPECT_EQ(NextToken(source, c.delimiter, c.trim), c.token) << c.what;
        EXPECT_EQ(source, c.rest) << c.what;
    }
}

TEST(NextTokenTest, Utf8StringForm)
{
    for (const Case& c : kCases) {
        UTF8String source(c.source);
        const UTF8String token = NextToken(source, c.delimiter, c.trim);
        // The cast compares the UTF-8 results byte for byte.
        EXPECT_EQ(static_cast<const std::string&>(token), c.token) << c.what;
        EXPECT_EQ(static_cast<const std::string&>(source), c.rest) << c.what;
    }
}

TEST(NextTokenTest, Utf16Form)
{
    for (const Case& c : kCases) {
        // fromStdString decodes UTF-8, so the multi-byte cases are compared as characters in this
        // form.
        UnicodeString source = QString::fromStdString(c.source);
        EXPECT_EQ(NextToken(source, c.delimiter, c.trim), QString::fromStdString(c.token)) << c.what;
        EXPECT_EQ(source, QString::fromStdString(c.rest)) << c.what;
    }
}

TEST(NextTokenTest, WalkingLinesEndsWithAnEmptySource)
{
    // Mixed line ends: a CR LF first, then a lone LF.
    AnsiString source = "Key1: a\r\nKey2: b\nKey3: c";
    std::vector<std::string> lines;
    // The guard stops the loop after ten tokens if the source never empties.
    for (int guard = 0; !source.empty() && guard < 10; ++guard)
        lines.push_back(NextToken(source, "\r\n", true));
    // Once the last CR LF is cut off, the lone LF ends the next line.
    EXPECT_EQ(lines, (std::vector<std::string>{"Key1: a", "Key2: b", "Key3: c"}));

    // The trailing "<BR>" is cut with "y", so text ends empty and no empty third part is added.
    UnicodeString text = "x<BR>y<BR>";
    QStringList parts;
    for (int guard = 0; !text.isEmpty() && guard < 10; ++guard)
        parts << NextToken(text, "<BR>", false);
    EXPECT_EQ(parts, QStringList({"x", "y"}));
}
}  // namespace
