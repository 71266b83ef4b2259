#include <gtest/gtest.h>
#include "BarcodeFormat.h"
#include "BarcodeTestSupport.h"

namespace {

struct FormatCase {
    const char* format;
    std::string text;
    bool matches;
};

TEST(BarcodeFormat, MatchesTheFormatSymbolByByte)
{
    const FormatCase cases[] = {
        {"AB##", "AB12", true},
        {"AB##", "AB12.jpg", true},
        {"AB##", "AB12.JPG", true},
        {"AB##", "AB.jpg12", true},
        {"AB##", "AB.JpG12.jPg", true},
        {"AB##", "AB1", false},
        {"AB##", "ab12", false},
        {"AB##", "AB1X", false},
        {"AB?#", "AB 1", true},
        {"@@##", "zQ09", true},
        {"@@##", "[Q09", false},   // '[' sits between the capitals and the small letters
        {"@#", "`0", false},       // '`' just before 'a'
        {"#", "/", false},         // the neighbours of the digits
        {"#", ":", false},
        {"QZX0######", "QZX0123456", true},
        {"QZX0######", "QZX012345", false},
        // Longer texts never match, whatever the format's next-to-last character is.
        {"AB##", "AB123", false},
        {"AB*#", "AB*12", false},
        {"AB*#", "AB*1", true},    // '*' is an ordinary character
        {"AB*#", "AB11", false},
        // Empty texts never match, also against an empty format.
        {"", "", false},
        {"AB##", "", false},
        {"", ".jpg", false},
        // Bytes beyond ASCII are neither letters nor digits.
        {"@#", "\xc3\xa9" "1", false},
        {"@", "\xe9", false},
        {"#", "\xb2", false},
        {"?", "\xe9", true},
        {"\xc3\xa9", "\xc3\xa9", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesBarcodeFormat(c.text, c.format), c.matches) << "format \"" << c.format << "\" text \"" << c.text << "\"";
    }
}

TEST(BarcodeFormat, ContextFormSetsBarcodeFoundToItsAnswer)
{
    TestScan scan("AB##");
    for (const auto& [text, expected] : {std::pair<std::string, bool>{"AB12", true}, {"AB1", false}, {"AB34.jpg", true}, {"", false}}) {
        scan.state.BarcodeFound = !expected;
        EXPECT_EQ(MatchesBarcodeFormat(scan.context, text), expected) << text;
        EXPECT_EQ(scan.state.BarcodeFound, expected) << text;
    }
    EXPECT_TRUE(scan.host.events.empty()) << "the format match logs nothing";
}

}  // namespace
