// Code 39 through the line decoder: which finder reads what, the read rate per scan line over
// module sizes and wide-to-narrow ratios, and labels that must never be read.
#include <gtest/gtest.h>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>
#include "Code39TestSymbols.h"
#include "Code39.h"
#include "ScanLine.h"
#include "BarcodeFormat.h"
#include "EdgeFinder.h"
#include "Code39Finders.h"

using namespace code39test;

namespace {

// A scan line across a label: paper, the barcode with its quiet zones, paper.
std::vector<std::int32_t> LabelLine(const std::string& text, double narrow, double ratio, const Look& look,
                                    std::mt19937& rng, bool upsideDown = false)
{
    std::uniform_real_distribution<double> margin(12.0, 25.0);
    const double origin = margin(rng) * narrow + std::uniform_real_distribution<double>(0.0, 1.0)(rng);
    const auto layout = Layout(ZintWidthDigits(text), narrow, ratio, origin, upsideDown);
    const int length = static_cast<int>(layout.back().To + margin(rng) * narrow);
    return Render(layout, length, look, rng);
}

// A light blur and grey levels as a camera gives them, varied per line.
Look CameraLook(std::mt19937& rng)
{
    Look look;
    look.Blur = std::uniform_real_distribution<double>(0.5, 0.9)(rng);
    look.Noise = 2.0;
    look.Dark = std::uniform_real_distribution<double>(20.0, 60.0)(rng);
    look.Light = std::uniform_real_distribution<double>(180.0, 235.0)(rng);
    return look;
}

struct LineResult {
    std::string text;
    bool found = false;
    std::vector<std::string> log;
};

LineResult Decode(const std::vector<std::int32_t>& profile, const std::string& format = "QZX0######")
{
    Engine engine(format);
    engine.state.Profile = profile;
    BarList elements;
    LineResult result;
    result.text = DecodeScanLine(engine.context, elements);
    result.found = engine.state.BarcodeFound;
    result.log = engine.host.log;
    return result;
}

}  // namespace

// Only the tags that tell the finders apart, in log order.
std::vector<std::string> FinderTrail(const LineResult& r)
{
    static const std::set<std::string> tags{"Mark Location: NC39-1",      "Mark Location: NC39-2",
                                            "Mark Location: PF",          "Mark Location: FAB",
                                            "Mark Location: WF",          "--->Found in RL39",
                                            "--->Found in ParabolaFit39", "--->Found with WF"};
    std::vector<std::string> trail;
    for (const std::string& line : r.log)
        if (tags.count(line)) trail.push_back(line);
    return trail;
}

TEST(Code39ScanLine, FindersRunInOrderAndTheFirstFindEndsTheLine)
{
    const std::vector<std::string> rl39{"Mark Location: NC39-1", "Mark Location: NC39-2", "--->Found in RL39"};
    const std::vector<std::string> parabola{"Mark Location: NC39-1", "Mark Location: NC39-2", "Mark Location: PF",
                                            "--->Found in ParabolaFit39"};
    const std::vector<std::string> wide{"Mark Location: NC39-1", "Mark Location: NC39-2", "Mark Location: PF",
                                        "Mark Location: FAB",    "Mark Location: WF",     "--->Found with WF"};
    struct Case {
        const char* what;
        double narrow;
        double blur;
        std::vector<std::string> trail;
    };
    const Case cases[] = {
        // Blur keeps the narrow bars from full darkness: a threshold splits off the wide ones.
        {"blurred", 3.0, 1.0, rl39},
        {"sharp, narrow modules", 3.0, 0.0, parabola},
        // Sharp and wide: every bar is dark to the bottom, only the edges tell widths apart.
        {"sharp, wide modules", 5.0, 0.0, wide},
    };
    for (const Case& c : cases) {
        for (bool upsideDown : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (upsideDown ? " upside down" : ""));
            std::mt19937 rng(1);
            const LineResult r = Decode(LabelLine("QZX0274815", c.narrow, 2.5, Look{c.blur, 0.0, 30.0, 220.0}, rng,
                                                  upsideDown));
            EXPECT_TRUE(r.found);
            EXPECT_EQ(r.text, "QZX0274815");
            EXPECT_EQ(FinderTrail(r), c.trail);
        }
    }
}

namespace {

struct Rate {
    int lines = 0;
    int read = 0;
    int wrong = 0;  // a find with another text than the label's
};

// Lines of random catalog numbers at one module size and ratio, half of them upside down.
Rate MeasureRate(double narrow, double ratio, int lines, std::mt19937& rng)
{
    Rate rate;
    for (int i = 0; i < lines; ++i) {
        const std::string text = RandomCatalogNumber(rng);
        const LineResult r = Decode(LabelLine(text, narrow, ratio, CameraLook(rng), rng, i % 2 == 1));
        ++rate.lines;
        rate.read += r.found && r.text == text;
        rate.wrong += r.found && r.text != text;
    }
    return rate;
}

}  // namespace

TEST(Code39ScanLine, ReadsNineOfTenCameraLinesAcrossModulesAndRatios)
{
    std::mt19937 rng(2024);
    const std::vector<double> modules{2.0, 3.0, 4.0, 5.0};
    std::ostringstream table;
    table << "read rate per scan line (ratio x narrow module, px)\nratio";
    for (double m : modules) table << "   " << m << "px";
    table << "\n";
    Rate inRange;
    // 2.0 is the least ratio the symbology allows and what label software often prints: it is
    // measured and shown, not held to the rate.
    for (double ratio : {2.0, 2.2, 2.5, 2.8, 3.0}) {
        char label[16];
        std::snprintf(label, sizeof label, "%-5.1f", ratio);
        table << label;
        for (double narrow : modules) {
            const Rate r = MeasureRate(narrow, ratio, 100, rng);
            EXPECT_EQ(r.wrong, 0) << "ratio " << ratio << " narrow " << narrow;
            if (ratio >= 2.2) {
                inRange.lines += r.lines;
                inRange.read += r.read;
            }
            char cell[16];
            std::snprintf(cell, sizeof cell, " %4d%%", 100 * r.read / r.lines);
            table << cell;
        }
        table << "\n";
    }
    std::cout << table.str();
    EXPECT_GE(inRange.read * 10, inRange.lines * 9) << inRange.read << " of " << inRange.lines;
}

TEST(Code39ScanLine, LabelsThatBreakTheFormatAreNeverAccepted)
{
    // One character too many, one too few, and a letter where the format has a digit or a
    // literal: a photo filed under a wrong number is worse than none.
    std::mt19937 rng(77);
    for (double ratio : {2.0, 2.5, 3.0}) {
        for (double narrow : {2.0, 3.0, 4.0, 5.0}) {
            for (int i = 0; i < 20; ++i) {
                const std::string number = RandomCatalogNumber(rng, 7);
                for (const std::string& label : {number, number.substr(0, 9), "QZXA" + number.substr(4, 6),
                                                 number.substr(0, 9) + "A"}) {
                    const LineResult r = Decode(LabelLine(label, narrow, ratio, CameraLook(rng), rng, i % 2 == 1));
                    EXPECT_FALSE(r.found) << label << " read as " << r.text << " ratio " << ratio << " narrow "
                                          << narrow;
                }
            }
        }
    }
}

TEST(Code39ScanLine, FormatsWithSmallLettersAreReadByEveryFinder)
{
    // A small letter is a '+' and a capital in the barcode: three more wide spaces, counted for
    // every letter of the format including the last, and wanted by every finder.
    struct Case {
        const char* label;
        const char* format;
        double narrow;
        double blur;
        const char* found;
    };
    const Case cases[] = {
        {"QZXab1", "QZXab#", 3.0, 1.0, "--->Found in RL39"},
        {"QZX01a", "QZX0#a", 3.0, 1.0, "--->Found in RL39"},
        {"QZXab1", "QZXab#", 3.0, 0.0, "--->Found in ParabolaFit39"},
        {"QZX01a", "QZX0#a", 3.0, 0.0, "--->Found in ParabolaFit39"},
        {"QZX01a", "QZX0#a", 5.0, 0.0, "--->Found with WF"},
    };
    for (const Case& c : cases) {
        for (bool upsideDown : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + " " + c.found + (upsideDown ? " upside down" : ""));
            std::mt19937 rng(1);
            const auto layout = Layout(ZintRawWidthDigits(c.label, true), c.narrow, 2.5, 60.0, upsideDown);
            const LineResult r =
                Decode(Render(layout, static_cast<int>(layout.back().To) + 60, Look{c.blur, 0.0, 30.0, 220.0}, rng),
                       c.format);
            EXPECT_TRUE(r.found);
            EXPECT_EQ(r.text, c.label);
            ASSERT_FALSE(FinderTrail(r).empty());
            EXPECT_EQ(FinderTrail(r).back(), c.found);
        }
    }
}
