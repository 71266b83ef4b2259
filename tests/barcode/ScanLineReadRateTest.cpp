#include <gtest/gtest.h>
#include <cstdio>
#include <random>
#include "BarcodeTestSupport.h"
#include "ScanLine.h"

namespace {

// One scan line through ReadScanLine: the rendered profile becomes row 2 of a five-row
// picture, with one extra pixel at each end since a row's end pixels are not read.
std::string ReadLine(const std::vector<std::int32_t>& profile)
{
    const int width = static_cast<int>(profile.size()) + 2;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * 5, 200);
    for (std::size_t x = 0; x < profile.size(); ++x) pixels[static_cast<std::size_t>(2 * width) + 1 + x] = static_cast<std::uint8_t>(profile[x]);
    TestScan scan;
    scan.host.recordPumps = false;
    scan.context.Image = GreyImageView{width, 5, pixels.data(), width};
    scan.state.GlobalY = 2;
    return ReadScanLine(scan.context);
}

// Catalog numbers QZX0 + six digits, encoded by zint, printed at 2 to 6 px per module at a
// random sub-pixel offset, lightly blurred, with sensor noise and varying print contrast.
TEST(ScanLineReadRate, ReadsNineteenLinesInTwentyAtEveryModuleSize)
{
    std::vector<ZintSymbol> numbers;
    for (const auto& s : ReadZintFixtures())
        if (s.text.size() == 10 && s.text.rfind("QZX0", 0) == 0) numbers.push_back(s);
    ASSERT_GE(numbers.size(), 40u);

    constexpr int kLines = 100;
    std::mt19937 rng(20261216);
    std::uniform_real_distribution<double> offset(0.0, 1.0), blur(0.3, 0.8), dark(20, 70), light(170, 235);
    std::printf("module px | forward read | upside down read   (%d lines each; blur 0.3-0.8 px, noise 5 grey)\n", kLines);
    for (int module = 2; module <= 6; ++module) {
        int read[2] = {0, 0};
        for (int direction = 0; direction < 2; ++direction) {
            for (int line = 0; line < kLines; ++line) {
                const ZintSymbol& number = numbers[static_cast<std::size_t>(line) % numbers.size()];
                RenderOptions o;
                o.module = module;
                o.offset = offset(rng);
                o.blur = blur(rng);
                o.noise = 5.0;
                o.dark = static_cast<int>(dark(rng));
                o.light = static_cast<int>(light(rng));
                o.upsideDown = direction == 1;
                read[direction] += ReadLine(RenderRuns(ModuleRuns(number.modules), o, rng).profile) == number.text;
            }
        }
        std::printf("%9d | %11d%% | %16d%%\n", module, 100 * read[0] / kLines, 100 * read[1] / kLines);
        EXPECT_GE(read[0], 95 * kLines / 100) << "module " << module << " forward";
        EXPECT_GE(read[1], 95 * kLines / 100) << "module " << module << " upside down";
    }
}

}  // namespace
