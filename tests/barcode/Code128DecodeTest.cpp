/*
 * Checks the Code 128 decoders BT128 and New128 on element lists built from symbol values rather
 * than from images. WithCheck appends the mod-103 check symbol, RunsForValues turns values into
 * module runs through Code128Patterns with an optional stop pattern, and ElementsFromRuns scales
 * the runs to a BarList at a given module width and, for New128, optionally reversed. Each case
 * builds a fresh TestScan holding the expected format, the decoder state and the host event log.
 * It then checks the returned text, state.BarcodeFound and the marks written to scan.host. The
 * last test reads symbols encoded by zint so that the tables are checked against an independent
 * encoder.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include "BarcodeTestSupport.h"
#include "Code128.h"
#include "EdgeFinder.h"

namespace {

// Symbol values with the ISO/IEC 15417 check symbol appended: start value plus each data
// value times its position, modulo 103.
std::vector<int> WithCheck(std::vector<int> values)
{
    // The start value has weight 1 and each later value its index. For {105, 12, 34, 56} the sum
    // is 105 + 12 + 68 + 168 = 353, and 353 % 103 gives a check value of 44. values must hold at
    // least the start value, because front() is read unguarded.
    long sum = values.front();
    for (std::size_t i = 1; i < values.size(); ++i) sum += static_cast<long>(i) * values[i];
    values.push_back(static_cast<int>(sum % 103));
    return values;
}

// Each value indexes Code128Patterns directly, so it must lie inside the table. The seven-digit
// "2331112" is appended last when withStop is set, and the whole list of patterns becomes one run
// list.
std::vector<int> RunsForValues(const std::vector<int>& values, bool withStop = true)
{
    std::vector<std::string> patterns;
    for (int v : values) patterns.emplace_back(Code128Patterns[static_cast<std::size_t>(v)]);
    if (withStop) patterns.emplace_back("2331112");
    return RunsFromPatterns(patterns);
}

// Q Z X 0, Code C, 12 34 56 after Start B.
const std::vector<int> kCatalogValues = {104, 49, 58, 56, 16, 99, 12, 34, 56};

// addCheck decides whether WithCheck runs on values, and addStop is handed to RunsForValues. found
// is the expected state.BarcodeFound after BT128 returns.
struct Bt128Case {
    const char* what;
    std::string format;
    std::vector<int> values;  // checked and stopped unless noted
    bool addCheck;
    bool addStop;
    std::string text;
    bool found;
};

TEST(Code128Decode, BT128ReadsSymbolsUpToTheCheckSymbol)
{
    std::vector<int> wrongCheck = WithCheck(kCatalogValues);
    // Adding 1 modulo 103 keeps the symbol a legal value while making it disagree with the sum.
    // Its case sets addCheck false so the wrong value is not replaced.
    wrongCheck.back() = (wrongCheck.back() + 1) % 103;
    const Bt128Case cases[] = {
        {"catalog number", "QZX0######", kCatalogValues, true, true, "QZX0123456", true},
        {"no stop after the check symbol", "QZX0######", kCatalogValues, true, false, "QZX0123456", true},
        {"wrong check symbol", "QZX0######", wrongCheck, false, true, "", false},
        {"a pair runs past the format's length", "QZX0#####", kCatalogValues, true, true, "", false},
        {"list ends before the check symbol", "QZX0######", kCatalogValues, false, false, "", false},
        {"Start C weighs 105", "######", {105, 12, 34, 56}, true, true, "123456", true},
        {"Start C then Code B", "####AB", {105, 12, 34, 100, 33, 34}, true, true, "1234AB", true},
        {"code set C digits below 10", "0009", {105, 0, 9}, true, true, "0009", true},
        {"after Start A code B characters", "aA~", {103, 65, 33, 94}, true, true, "aAX", true},
        {"code set B stand-ins", "!:;X", {104, 1, 26, 27, 2}, true, true, "!:;X", true},
    };
    for (const auto& c : cases) {
        TestScan scan(c.format);
        // Cases with addCheck false either carry their own check symbol (wrongCheck) or
        // deliberately end without one.
        const std::vector<int> values = c.addCheck ? WithCheck(c.values) : c.values;
        const BarList elements = ElementsFromRuns(RunsForValues(values, c.addStop), 3.0f);
        EXPECT_EQ(BT128(scan.context, elements), c.text) << c.what;
        EXPECT_EQ(scan.state.BarcodeFound, c.found) << c.what;
    }
}

// "QZX012345603" as zint encodes it: the check sum of its first ten characters is 3, and "03"
// in code set C is the symbol of value 3, so reading stops there with a good check symbol.
// Only the stop pattern after the check symbol tells that the label holds more: a photo filed
// under QZX0123456 is worse than no read.
TEST(Code128Decode, LongerLabelsAreNeverReadAsShorterNumbers)
{
    std::vector<int> longer = kCatalogValues;
    longer.push_back(static_cast<int>(WithCheck(kCatalogValues).back()));
    // Worked through: 104 + 49 + 116 + 168 + 64 + 495 + 72 + 238 + 448 = 1754, and 1754 = 17 × 103
    // + 3.
    ASSERT_EQ(longer.back(), 3);
    // The longer label gets its own check symbol, so the only thing that can reject it is the
    // extra symbol found before its stop.
    const std::vector<int> longerRuns = RunsForValues(WithCheck(longer));
    const std::vector<int> exactRuns = RunsForValues(WithCheck(kCatalogValues));
    struct Case {
        const char* what;
        std::vector<int> runs;
        std::string text;
    };
    const Case cases[] = {
        {"two digits more", longerRuns, ""},
        {"the number itself", exactRuns, "QZX0123456"},
        {"the number, cut inside its stop pattern", std::vector<int>(exactRuns.begin(), exactRuns.end() - 3),
         "QZX0123456"},
    };
    for (const Case& c : cases) {
        for (const bool upsideDown : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (upsideDown ? " upside down" : ""));
            TestScan scan;
            scan.state.GlobalY = 7;
            // BT128 is given only forward lists; the reversed list goes through New128 alone.
            if (!upsideDown) {
                EXPECT_EQ(BT128(scan.context, ElementsFromRuns(c.runs, 3.0f)), c.text);
                EXPECT_EQ(scan.state.BarcodeFound, !c.text.empty());
            }
            // Presetting the flag to true shows that New128 sets it false itself on a failed read.
            scan.state.BarcodeFound = true;
            EXPECT_EQ(New128(scan.context, ElementsFromRuns(c.runs, 3.0f, upsideDown)), c.text);
            EXPECT_EQ(scan.state.BarcodeFound, !c.text.empty());
        }
    }
}

TEST(Code128Decode, BT128WritesItsMarksOnTheDebugLineAndAtTheListEnd)
{
    for (const auto& [globalY, debugLine, marks] :
         {std::tuple{400, 400, 1}, std::tuple{401, 400, 0}, std::tuple{0, 0, 1}}) {
        TestScan scan;
        scan.state.GlobalY = globalY;
        scan.state.DebugLine = debugLine;
        BT128(scan.context, ElementsFromRuns(RunsForValues(WithCheck(kCatalogValues)), 2.0f));
        EXPECT_EQ(scan.host.count("mark: BT128"), marks) << globalY;
    }
    TestScan scan;
    scan.state.GlobalY = 1;
    // Start B and two letters with neither check nor stop give 18 elements. Even off the debug
    // line this short read is expected to log exactly one event, "mark: BT128-10".
    EXPECT_EQ(BT128(scan.context, ElementsFromRuns(RunsForValues({104, 49, 58}, false), 2.0f)), "");
    EXPECT_EQ(scan.host.events, std::vector<std::string>{"mark: BT128-10"});
}

TEST(Code128Decode, New128ReadsForwardAndReversedLists)
{
    const std::vector<int> runs = RunsForValues(WithCheck(kCatalogValues));
    for (const bool upsideDown : {false, true}) {
        for (const float module : {1.0f, 2.5f, 5.0f}) {
            TestScan scan;
            scan.state.GlobalY = 7;  // off the debug line
            // Module widths of 1, 2.5 and 5 show that the result does not depend on the scale of
            // the widths.
            EXPECT_EQ(New128(scan.context, ElementsFromRuns(runs, module, upsideDown)), "QZX0123456")
                << module << (upsideDown ? " upside down" : "");
            EXPECT_TRUE(scan.state.BarcodeFound);
            // The reversed pass is marked only when it ran.
            EXPECT_EQ(scan.host.count("mark: NCR-3"), upsideDown ? 1 : 0);
        }
    }
}

TEST(Code128Decode, New128ReturnsTheReversedTextAfterBothPassesFail)
{
    std::vector<int> values = WithCheck(kCatalogValues);
    // Shifting the check by 5 modulo 103 makes both the forward and the reversed pass fail. The
    // expected log shows two BT128 marks followed by the NCR-3 mark.
    values.back() = (values.back() + 5) % 103;
    TestScan scan;
    scan.state.GlobalY = 0;  // on the debug line: every BT128 call writes its mark
    EXPECT_EQ(New128(scan.context, ElementsFromRuns(RunsForValues(values), 3.0f)), "");
    EXPECT_FALSE(scan.state.BarcodeFound);
    const std::vector<std::string> expected = {"mark: BT128", "mark: BT128", "mark: NCR-3"};
    EXPECT_EQ(scan.host.events, expected);
}

TEST(Code128Decode, New128RejectsShortAndBrokenLists)
{
    // "AB" needs Start B, A, B and the check symbol: 24 elements, exactly the least count.
    const std::vector<int> ab = WithCheck({104, 33, 34});
    // Four symbols of six elements each give 24 elements, because no stop pattern is added.
    BarList exact = ElementsFromRuns(RunsForValues(ab, false), 3.0f);
    ASSERT_EQ(static_cast<std::int32_t>(exact.size()), MinimumElementCount("AB"));
    {
        TestScan scan("AB");
        EXPECT_EQ(New128(scan.context, exact), "AB");
        EXPECT_TRUE(scan.state.BarcodeFound);
    }
    BarList falling;
    for (int i = 0; i < 80; ++i) falling.push_back(Bar{static_cast<float>(i * 10), 100.0f - static_cast<float>(i), 0, i % 2 == 0});
    BarList zeros(60, Bar{});
    BarList nanWidths = ElementsFromRuns(RunsForValues(WithCheck(kCatalogValues)), 3.0f);
    nanWidths[1].Width = std::numeric_limits<float>::quiet_NaN();
    BarList hugeWidths = ElementsFromRuns(RunsForValues(WithCheck(kCatalogValues)), 3.0f);
    // The 67 elements span 123 modules at 3.0 each, that is 369 units. Scaled by 1e37 this is
    // about 3.7e39, past the float maximum of about 3.4e38.
    for (auto& e : hugeWidths) e.Width *= 1e37f;

    const BarList once = ElementsFromRuns(RunsForValues(WithCheck(kCatalogValues)), 3.0f);
    BarList longList = once;
    longList.insert(longList.end(), once.begin(), once.end());  // 134 elements

    struct Broken {
        const char* what;
        std::string format;
        BarList list;
    };
    const Broken broken[] = {
        {"one element short", "AB", BarList(exact.begin(), exact.end() - 1)},
        {"falling widths", "QZX0######", falling},
        {"zero widths", "QZX0######", zeros},
        {"a NaN width", "QZX0######", nanWidths},
        {"widths whose sums overflow", "QZX0######", hugeWidths},
        {"empty", "QZX0######", {}},
        // 30 leading letters: 108 elements are enough to try, 186 are needed to scale by.
        {"letter sums past the list", std::string(30, 'Q'), longList},
    };
    for (const auto& c : broken) {
        TestScan scan(c.format);
        // Every broken list starts with the flag true, so each case proves that New128 clears it.
        scan.state.BarcodeFound = true;
        EXPECT_EQ(New128(scan.context, c.list), "") << c.what;
        EXPECT_FALSE(scan.state.BarcodeFound) << c.what;
    }
}

// zint encodes each text on its own, choosing code sets its way; our tables must read them all.
TEST(Code128Decode, ReadsWhatAnIndependentEncoderWrites)
{
    const auto symbols = ReadZintFixtures();
    // The fixture file must yield at least 25 symbols, so a missing or truncated file fails here
    // instead of passing with few checks.
    ASSERT_GE(symbols.size(), 25u);
    int switches = 0;
    for (const auto& symbol : symbols) {
        const std::vector<int> runs = ModuleRuns(symbol.modules);
        // The bool adds 0 or 1, so switches counts the fixture texts that contain any digit; more
        // than 15 are required.
        switches += symbol.text.find_first_of("0123456789") != std::string::npos;
        for (const bool upsideDown : {false, true}) {
            for (const float module : {1.0f, 3.7f}) {
                TestScan scan(symbol.text);
                scan.state.GlobalY = 9;
                EXPECT_EQ(New128(scan.context, ElementsFromRuns(runs, module, upsideDown)), symbol.text)
                    << "module " << module << (upsideDown ? " upside down" : "");
                EXPECT_TRUE(scan.state.BarcodeFound) << symbol.text;
            }
        }
    }
    EXPECT_GT(switches, 15);
}

}  // namespace
