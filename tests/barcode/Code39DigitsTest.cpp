// Width digits from wide-element lists (BandSToResults) and from the grey profile
// (WideFlagsToWidths), on geometric barcodes laid out from an outside encoder's patterns.
#include <gtest/gtest.h>
#include <limits>
#include "Code39.h"
#include "Code39TestSymbols.h"

using namespace code39test;

namespace {

// The digits of text with the elements at the given indexes (start character first) printed
// wide instead of narrow or narrow instead of wide.
std::string Misprinted(const std::string& text, std::initializer_list<std::size_t> flipped)
{
    std::string digits = ZintWidthDigits(text);
    for (std::size_t i : flipped) digits[i] = digits[i] == '1' ? '2' : '1';
    return digits;
}

}  // namespace

TEST(Code39BandSToResults, ReadsGeometricBarcodesForwardAndUpsideDown)
{
    std::mt19937 rng(39);
    std::uniform_real_distribution<double> narrow(1.5, 6.0);
    std::uniform_real_distribution<double> origin(30.0, 200.0);
    for (double ratio : {2.2, 2.5, 3.0}) {
        for (int i = 0; i < 24; ++i) {
            const std::string text = RandomCatalogNumber(rng);
            const bool upsideDown = i % 2 == 1;
            SCOPED_TRACE(text + " ratio " + std::to_string(ratio) + (upsideDown ? " upside down" : ""));
            Engine engine;
            BarList wide = WideList(Layout(ZintWidthDigits(text), narrow(rng), ratio, origin(rng), upsideDown));
            // A finder hands an upside-down barcode over in descending order on its second try.
            if (upsideDown) std::reverse(wide.begin(), wide.end());
            EXPECT_EQ(BandSToResults(engine.context, wide), text);
            EXPECT_TRUE(engine.state.BarcodeFound);
            EXPECT_EQ(engine.logged("Correcting Start code"), 0);
        }
    }
}

TEST(Code39BandSToResults, MendsOneStartElementAndNoMore)
{
    // The module comes from the first seven wide elements, so a start element off shifts it;
    // the cases use ratios at which the shifted module still fits.
    const std::string text = "QZX0482915";
    struct Case {
        const char* what;
        std::string digits;
        double ratio;
        bool read;
    };
    const Case cases[] = {
        {"the last wide bar of the start printed narrow", Misprinted(text, {6}), 2.5, true},
        {"the last wide bar of the start printed narrow", Misprinted(text, {6}), 3.0, true},
        {"a narrow space of the start printed wide", Misprinted(text, {3}), 3.0, true},
        {"both wide bars of the start printed narrow", Misprinted(text, {4, 6}), 3.0, false},
        {"two narrow spaces of the start printed wide", Misprinted(text, {3, 7}), 3.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " ratio " + std::to_string(c.ratio));
        Engine engine;
        engine.state.BarcodeFound = true;
        const std::string read = BandSToResults(engine.context, WideList(Layout(c.digits, 3.0, c.ratio, 40.0)));
        EXPECT_EQ(read, c.read ? text : "");
        EXPECT_EQ(engine.state.BarcodeFound, c.read);
        EXPECT_EQ(engine.logged("Correcting Start code"), c.read ? 1 : 0);
    }
}

TEST(Code39BandSToResults, DegenerateListsFailAtOnce)
{
    const BarList good = WideList(Layout(ZintWidthDigits("QZX0123456"), 3.0, 3.0, 40.0));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        BarList wide;
    };
    std::vector<Case> cases;
    cases.push_back({"six elements", BarList(good.begin(), good.begin() + 6)});
    BarList same = good;
    same[6].Position = same[0].Position;
    cases.push_back({"elements 0 and 6 at one place", same});
    BarList tiny = good;
    // Elements 0 and 6 a hair apart make a module so small that every gap holds millions of
    // narrow elements.
    tiny[6].Position = tiny[0].Position + 1e-4f;
    cases.push_back({"a tiny spacing", tiny});
    BarList far = good;
    for (std::size_t i = 7; i < far.size(); ++i) far[i].Position += 1e9f;
    cases.push_back({"a huge gap", far});
    BarList notANumber = good;
    notANumber[3].Position = nan;
    cases.push_back({"a position that is no number", notANumber});
    BarList infinite = good;
    infinite[6].Position = inf;
    cases.push_back({"an infinite position", infinite});
    BarList hairs(36);
    for (std::size_t i = 0; i < hairs.size(); ++i) {
        hairs[i].Position = 100.0f + static_cast<float>(i) * 1e-5f;
        hairs[i].IsDark = i % 3 != 0;
    }
    cases.push_back({"all elements a hair apart", hairs});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        engine.state.BarcodeFound = true;
        EXPECT_EQ(BandSToResults(engine.context, c.wide), "");
        EXPECT_FALSE(engine.state.BarcodeFound);
    }
}

TEST(Code39BandSToResults, LongerLabelsAreNeverReadAsShorterNumbers)
{
    // One character more than the format: the whole wide list, and the list cut to the number of
    // wide elements the format expects (as a finder that counts them would hand it over).
    for (const std::string text : {"QZX01234567", "QZX09876543"}) {
        for (double ratio : {2.2, 2.5, 3.0}) {
            SCOPED_TRACE(text + " ratio " + std::to_string(ratio));
            const BarList all = WideList(Layout(ZintWidthDigits(text), 3.0, ratio, 40.0));
            const BarList cut(all.begin(), all.begin() + 36);
            for (const BarList& wide : {all, cut}) {
                Engine engine;
                EXPECT_EQ(BandSToResults(engine.context, wide), "");
                EXPECT_FALSE(engine.state.BarcodeFound);
            }
        }
    }
}

TEST(Code39WideFlagsToWidths, ReadsTheProfileForwardAndUpsideDown)
{
    std::mt19937 rng(7);
    for (bool upsideDown : {false, true}) {
        for (double narrow : {2.0, 3.5, 5.0}) {
            const std::string text = RandomCatalogNumber(rng);
            SCOPED_TRACE(text + " narrow " + std::to_string(narrow) + (upsideDown ? " upside down" : ""));
            Engine engine;
            const auto layout = Layout(ZintWidthDigits(text), narrow, 2.5, 80.0, upsideDown);
            engine.state.Profile = Render(layout, static_cast<int>(layout.back().To) + 80, Look{0.6, 2.0}, rng);
            EXPECT_EQ(WideFlagsToWidths(engine.context, WideList(layout)), text);
            EXPECT_TRUE(engine.state.BarcodeFound);
        }
    }
}

TEST(Code39WideFlagsToWidths, FailsWithoutRoomOrWithALongerLabel)
{
    std::mt19937 rng(8);
    const auto render = [&rng](const std::string& text, double origin) {
        const auto layout = Layout(ZintWidthDigits(text), 3.0, 2.5, origin);
        return std::pair(layout, Render(layout, static_cast<int>(layout.back().To) + 80, Look{0.6, 2.0}, rng));
    };
    {
        // The walk starts 50 before the first wide element, which must lie inside the profile.
        auto [layout, profile] = render("QZX0123456", 20.0);
        BarList wide = WideList(layout);
        const float shift = 49.0f - wide[0].Position;
        for (Bar& b : wide) b.Position += shift;
        Engine engine;
        engine.state.Profile = profile;
        EXPECT_EQ(WideFlagsToWidths(engine.context, wide), "");
        EXPECT_EQ(WideFlagsToWidths(engine.context, BarList(wide.begin(), wide.begin() + 2)), "");
    }
    {
        // A label one character longer, with the wide elements a counting finder would take.
        auto [layout, profile] = render("QZX01234567", 80.0);
        const BarList wide = WideList(layout);
        Engine engine;
        engine.state.Profile = profile;
        EXPECT_EQ(WideFlagsToWidths(engine.context, BarList(wide.begin(), wide.begin() + 36)), "");
        EXPECT_EQ(WideFlagsToWidths(engine.context, wide), "");
        EXPECT_FALSE(engine.state.BarcodeFound);
    }
}
