#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include "SuffixNumbering.h"

namespace {

struct SuffixCase {
    const char* format;
    int n;
    const char* suffix;
};

TEST(FormatSuffix, GivesTheSuffixOfEachFormat)
{
    const SuffixCase cases[] = {
        {"_#", 1, "_1"},            // design values
        {"_##", 1, "_01"},          // leading zeros to two digits
        {"-###", 7, "-007"},        // to three digits
        {"_####", 12345, "_12345"}, // a longer number is never cut
        {"#_#", 3, "3_3"},          // every occurrence replaced
        {"##_#", 4, "04_#"},        // the two-digit rule wins; the single # stays
        {"#####", 12, "0012#"},     // four-digit rule takes the first four
        {"_#@", 2, "_2@"},          // # is tested before @
        {"_@", 1, "_a"},
        {"_@", 26, "_z"},
        {"_@", 0, "_`"},            // the character before "a"
        {"@-@", 2, "b-b"},
        {"_@", 27, "_aa"},          // past "z": two letters
        {"_@", 28, "_ab"},
        {"_@", 52, "_az"},
        {"_@", 53, "_ba"},
        {"_@", 702, "_zz"},
        {"_@", 703, "_aaa"},
        {"x", 5, "5"},              // neither # nor @: the plain number
        {"", 5, "5"},
        {"_#", -1, ""},             // a negative number gives no suffix
        {"_@", -1, ""},
    };
    for (const SuffixCase& c : cases) {
        SCOPED_TRACE(std::string("format '") + c.format + "' n " + std::to_string(c.n));
        EXPECT_EQ(FormatSuffix(c.n, c.format), c.suffix);
    }
}

TEST(FormatSuffix, LetterSuffixesAreLowerCaseLettersOnlyAndDistinct)
{
    // Renaming counts upward until a free name is found; every number must give a usable,
    // different name.
    std::string previous;
    for (int n = 1; n <= 20000; ++n) {
        const std::string letters = SuffixLetters(n);
        for (char c : letters)
            ASSERT_TRUE(c >= 'a' && c <= 'z') << "n " << n << " gives '" << letters << "'";
        ASSERT_TRUE(letters.size() > previous.size() ||
                    (letters.size() == previous.size() && letters > previous))
            << "n " << n << " gives '" << letters << "' after '" << previous << "'";
        previous = letters;
    }
}

struct StartCase {
    const char* what;
    SuffixStartState before;  // positions right after the up-down moved
    const char* format;
    int tens, ones, onesMax;
    bool tensEnabled;
};

SuffixStartState At(int tens, int ones, int onesMax = 11, int tensMax = 1000)
{
    SuffixStartState s;
    s.tens = tens;
    s.ones = ones;
    s.onesMax = onesMax;
    s.tensMax = tensMax;
    return s;
}

TEST(NormaliseSuffixStart, CarriesBorrowsAndAppliesTheLetterLimits)
{
    const StartCase cases[] = {
        {"design values", At(0, 1, 11, 100), "_#", 0, 1, 11, true},
        {"ones 9 up: carry", At(0, 10), "_#", 10, 0, 11, true},
        {"tens 10 ones 0 down: borrow", At(10, -1), "_#", 0, 9, 11, true},
        {"zero stays zero", At(0, -1), "_#", 0, 0, 11, true},
        {"tens 20 down to 10", At(10, 3), "_#", 10, 3, 11, true},
        {"top of the tens keeps 1009", At(1000, 10), "_#", 1000, 9, 11, true},
        {"35 under @ drops to 1", At(30, 5), "_@", 0, 1, 26, false},
        {"15 under @ moves to the ones", At(10, 5), "_@", 0, 15, 26, false},
        {"26 under @ stays", At(0, 26, 26), "_@", 0, 26, 26, false},
        {"@ and # together get the @ limits", At(10, 2), "_#@", 0, 12, 26, false},
        {"@ down from 0 stays 0", At(0, -1, 26), "_@", 0, 0, 26, false},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        const SuffixStartState after = NormaliseSuffixStart(c.before, c.format);
        EXPECT_EQ(after.tens, c.tens);
        EXPECT_EQ(after.ones, c.ones);
        EXPECT_EQ(after.onesMax, c.onesMax);
        EXPECT_EQ(after.tensEnabled, c.tensEnabled);
    }
}

TEST(NormaliseSuffixStart, RaisesTheTensLimitOnceTheFormatHasNoLetters)
{
    EXPECT_EQ(NormaliseSuffixStart(At(0, 1, 11, 100), "_#").tensMax, 1000);
    EXPECT_EQ(NormaliseSuffixStart(At(0, 1, 11, 100), "_@").tensMax, 100);
}

}  // namespace
