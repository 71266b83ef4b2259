// The Code 39 tables against an outside encoder, the expected wide counts, and the decoding of
// width-digit strings.
#include <gtest/gtest.h>
#include <set>
#include "Code39.h"
#include "Code39Tables.h"
#include "Code39TestSymbols.h"

using namespace code39test;

namespace {

// Nine digits of the j-th character after the start character.
std::string Slot(const std::string& digits, std::size_t j)
{
    // The start character takes nine digits and a one-digit gap, and every later character also
    // takes ten, so character j begins at 10 * j + 10; for example, j = 0 gives digits 10 to 18.
    return digits.substr(10 * j + 10, 9);
}

}  // namespace

TEST(Code39Tables, EveryPatternHasNineElementsThreeOfThemWide)
{
    std::set<std::string_view> distinct;
    for (std::size_t i = 0; i < Code39Patterns.size(); ++i) {
        const std::string_view p = Code39Patterns[i];
        SCOPED_TRACE(i);
        ASSERT_EQ(p.size(), 9u);
        EXPECT_EQ(p.find_first_not_of("12"), std::string_view::npos);
        EXPECT_EQ(std::count(p.begin(), p.end(), '2'), 3);
        EXPECT_EQ(PatternWidthSum(p), 12);
        // Two wide bars and a wide space, except the shift with its three wide spaces.
        int wideBars = 0;
        // Elements alternate bar, space, bar, starting with a bar, so the even indexes 0, 2, 4, 6
        // and 8 are the five bars.
        for (std::size_t e = 0; e < 9; e += 2) wideBars += p[e] == '2';
        // The shift entry puts all three of its wide elements in spaces, so it has no wide bar.
        EXPECT_EQ(wideBars, i == Code39ShiftEntry ? 0 : 2);
        distinct.insert(p);
    }
    // The set drops repeats, so equal sizes mean no two patterns in the table coincide.
    EXPECT_EQ(distinct.size(), Code39Patterns.size());
    EXPECT_EQ(Code39Alphabet.size(), 37u);
    EXPECT_EQ(std::set<char>(Code39Alphabet.begin(), Code39Alphabet.end()).size(), 37u);
}

TEST(Code39Tables, PatternsEqualThoseOfAnOutsideEncoder)
{
    // The appended '+' puts the shift pattern in the slot right after the 37 table characters.
    const std::string all = std::string(Code39Alphabet) + "+";
    const std::string digits = ZintRawWidthDigits(all);
    // Start, 38 characters and stop make 40 symbols of nine digits, each followed by a gap except
    // the last: 10 * 40 - 1 = 399.
    ASSERT_EQ(digits.size(), 10 * (all.size() + 2) - 1);
    EXPECT_EQ(digits.substr(0, 9), Code39StartStop);
    EXPECT_EQ(digits.substr(digits.size() - 9), Code39StartStop);
    for (std::size_t j = 0; j < Code39Alphabet.size(); ++j) EXPECT_EQ(Slot(digits, j), Code39Patterns[j]) << all[j];
    EXPECT_EQ(Slot(digits, Code39Alphabet.size()), Code39Shift);
    // The other tests put their barcodes together from this one run.
    EXPECT_EQ(ZintWidthDigits("QZX0-9AZ"), ZintRawWidthDigits("QZX0-9AZ"));
}

TEST(Code39Tables, PatternDistanceCountsWidthSteps)
{
    EXPECT_EQ(PatternDistance("121121211", "121121211"), 0);
    EXPECT_EQ(PatternDistance("121221211", "121121211"), 1);
    // Elements 0 and 8 differ here, so the distance is 2.
    EXPECT_EQ(PatternDistance("221121212", "121121211"), 2);
    // Six of the nine positions hold different widths.
    EXPECT_EQ(PatternDistance("211112112", "121121211"), 6);
}

TEST(Code39Tables, ExpectedWideCountsFollowTheEncodedBarcode)
{
    // Each format written as a literal text, so the encoder shows how many wide elements its
    // barcode has; a lower-case letter costs a '+' with three wide spaces, the last one too.
    for (const std::string text : {"QZX0123456", "abc1234567", "QZX012345a", "Q", "AB-12ab"}) {
        SCOPED_TRACE(text);
        const std::string digits = ZintWidthDigits(text, true);
        int bars = 0;
        int spaces = 0;
        for (std::size_t i = 0; i < digits.size(); ++i)
            if (digits[i] == '2') ++(i % 2 == 0 ? bars : spaces);
        const Code39WideCounts counts = ExpectedWideCounts(text);
        EXPECT_EQ(counts.Bars, bars);
        EXPECT_EQ(counts.Spaces, spaces);
    }
    // Ten characters plus start and stop make 12 symbols of two wide bars each, giving 24.
    EXPECT_EQ(ExpectedWideCounts("QZX0######").Bars, 24);
    // Each of those 12 symbols has one wide space.
    EXPECT_EQ(ExpectedWideCounts("QZX0######").Spaces, 12);
    // With no text, only the start and stop remain, one wide space each.
    EXPECT_EQ(ExpectedWideCounts("").Spaces, 2);
    // The string holds three bytes, so with start and stop there are five symbols; neither high
    // byte adds a '+' with its three wide spaces.
    EXPECT_EQ(ExpectedWideCounts("\xc3\xa4#").Spaces, 5);  // bytes above 127 are no letters
}

TEST(Code39Decode, EncodedTextsDecodeToThemselves)
{
    struct Case {
        std::string text;
        std::string format;
        bool fullAscii;
    };
    for (const Case& c : {Case{"QZX0123456", "QZX0######", false}, Case{"AB-Z9", "@@-@#", false},
                          Case{"QZXab1", "QZX@@#", true}, Case{"QZX01a", "QZX0#@", true},
                          Case{"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-", std::string(37, '?'), false}}) {
        SCOPED_TRACE(c.text);
        Engine engine(c.format);
        // The lower-case cases need the full ASCII encoding so that zint writes each small letter
        // as '+' and its capital.
        EXPECT_EQ(DecodeCode39(engine.context, ZintRawWidthDigits(c.text, c.fullAscii)), c.text);
        EXPECT_TRUE(engine.state.BarcodeFound);
        // A clean decode writes nothing to the host's log.
        EXPECT_TRUE(engine.host.log.empty());
    }
}

TEST(Code39Decode, FailuresGiveTheEmptyTextWithBarcodeFoundCleared)
{
    // Each piece but the stop ends with its one-digit gap, so pieces can be joined directly.
    const std::string start = "1211212111";
    const std::string stop = "121121211";
    const std::string a = "2111121121";      // 'A' and its gap
    const std::string five = "2112211111";   // '5'
    const std::string shift = "1211121211";  // '+'
    struct Case {
        const char* what;
        std::string digits;
        std::string format;
        std::string text;  // "" = failure
    };
    const Case cases[] = {
        {"plain", start + a + stop, "@", "A"},
        {"shift makes a small letter", start + shift + a + stop, "@", "a"},
        {"shift before a digit", start + shift + five + stop, "#", "5"},
        {"two shifts shift once", start + shift + shift + a + a + stop, "@@", "aA"},
        {"shift as the last pattern", start + a + shift + stop, "@@", ""},
        {"width sum not 12", start + "2111121221" + stop, "@", ""},
        {"'.' is not in the table", start + "2211112111" + stop, "?", ""},
        {"stop in place of a character", start + stop + "0" + stop, "?", ""},
        {"digits end early", start + "21111", "?", ""},
        {"a further character instead of the stop", start + a + a + stop, "@", ""},
        {"nothing after the data", start + a, "@", ""},
        {"the stop's first six elements suffice", start + a + "121121", "@", "A"},
        {"the stop's elements wrong", start + a + "121122", "@", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine(c.format);
        // The flag is set beforehand so that a failing case shows the decoder clearing it.
        engine.state.BarcodeFound = true;
        EXPECT_EQ(DecodeCode39(engine.context, c.digits), c.text);
        EXPECT_EQ(engine.state.BarcodeFound, !c.text.empty());
    }
}

TEST(Code39Decode, TextsOutsideTheFormatComeBackRejected)
{
    // A clean read of the wrong kind of number is returned, but not as a find.
    Engine engine("QZX0######");
    // The read succeeds, but 'A' stands where the format asks for '0', so the text comes back
    // without BarcodeFound.
    EXPECT_EQ(DecodeCode39(engine.context, ZintWidthDigits("QZXA123456")), "QZXA123456");
    EXPECT_FALSE(engine.state.BarcodeFound);
}

TEST(Code39Decode, LabelsOfAnotherLengthAreNeverRead)
{
    Engine engine("QZX0######");
    // Eleven, twelve and nine characters against a format of ten give an empty result.
    for (const std::string text : {"QZX01234567", "QZX012345678", "QZX012345"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(DecodeCode39(engine.context, ZintRawWidthDigits(text)), "");
        EXPECT_FALSE(engine.state.BarcodeFound);
    }
}
