#pragma once
// Helpers shared by the engine's tests: a scan context over a recording host, the zint
// fixtures, element lists made from module widths and rendered scan-line profiles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include "Bar.h"
#include "RecordingScanHost.h"
#include "ScanContext.h"

struct TestScan {
    RecordingScanHost host;
    ScanSettings settings;
    ScanState state;
    ScanContext context{host, settings, state};

    explicit TestScan(std::string format = "QZX0######", BarcodeType type = BarcodeType::Code128)
    {
        settings.Format = std::move(format);
        settings.CodeType = type;
    }
};

struct ZintSymbol {
    std::string text;
    std::string modules;  // 0/1, 1 = dark
};

// data/code128_zint.tsv, made by make_code128_fixtures.sh with zint.
inline std::vector<ZintSymbol> ReadZintFixtures()
{
    std::vector<ZintSymbol> symbols;
    std::ifstream in(std::string(QUENWICK_BARCODE_TEST_DATA) + "/code128_zint.tsv");
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab == std::string::npos) continue;
        symbols.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return symbols;
}

// Run lengths of a 0/1 module string: element widths in modules, a bar first.
inline std::vector<int> ModuleRuns(const std::string& modules)
{
    std::vector<int> runs;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        if (i == 0 || modules[i] != modules[i - 1]) runs.push_back(0);
        ++runs.back();
    }
    return runs;
}

// Module widths of symbols written as six- or seven-digit patterns.
inline std::vector<int> RunsFromPatterns(const std::vector<std::string>& patterns)
{
    std::vector<int> runs;
    for (const auto& p : patterns)
        for (char c : p) runs.push_back(c - '0');
    return runs;
}

// An element list as FAB would give it: bar first, left to right, module px per module.
inline BarList ElementsFromRuns(const std::vector<int>& runs, float module, bool upsideDown = false)
{
    std::vector<int> order = runs;
    if (upsideDown) order.assign(runs.rbegin(), runs.rend());
    BarList elements;
    float x = 30.0f;
    bool dark = true;
    for (int r : order) {
        const float w = static_cast<float>(r) * module;
        elements.push_back(Bar{x + w / 2.0f, w, dark ? 40 : 200, dark});
        x += w;
        dark = !dark;
    }
    return elements;
}

struct RenderedLine {
    std::vector<std::int32_t> profile;
    std::vector<double> edges;  // true edge positions in profile index units
};

struct RenderOptions {
    double module = 3.0;   // px per module
    double offset = 0.0;   // sub-pixel shift of the whole symbol
    double blur = 0.0;     // Gaussian sigma in px
    double noise = 0.0;    // Gaussian sigma in grey levels
    int dark = 40;
    int light = 210;
    int margin = 60;       // light px before and after the quiet zones
    int quietModules = 10;
    bool upsideDown = false;
};

// Renders a barcode as a camera would see one scan line: area-sampled pixels of a sharp
// print, optionally blurred and noisy. A sample's index stands for its pixel's centre, so a
// true edge at x px lies at index x - 0.5.
inline RenderedLine RenderRuns(const std::vector<int>& runs, const RenderOptions& o, std::mt19937& rng)
{
    std::vector<int> order = runs;
    if (o.upsideDown) order.assign(runs.rbegin(), runs.rend());
    int totalModules = 0;
    for (int r : order) totalModules += r;
    const double start = o.margin + o.quietModules * o.module + o.offset;
    const int pixels = static_cast<int>(std::ceil(start + (totalModules + o.quietModules) * o.module)) + o.margin;
    constexpr int kSub = 16;
    std::vector<double> fine(static_cast<std::size_t>(pixels) * kSub, o.light);
    RenderedLine line;
    double x = start;
    bool dark = true;
    for (int r : order) {
        const double next = x + r * o.module;
        line.edges.push_back(x - 0.5);
        if (dark)
            for (int s = static_cast<int>(std::floor(x * kSub)); s < static_cast<int>(std::ceil(next * kSub)); ++s) {
                const double lo = std::max(x, s / double(kSub)), hi = std::min(next, (s + 1) / double(kSub));
                if (hi > lo) fine[s] = o.light - (o.light - o.dark) * (hi - lo) * kSub;
            }
        x = next;
        dark = !dark;
    }
    line.edges.push_back(x - 0.5);
    if (o.blur > 0.0) {
        const double sigma = o.blur * kSub;
        const int reach = static_cast<int>(3 * sigma) + 1;
        std::vector<double> kernel;
        double sum = 0;
        for (int k = -reach; k <= reach; ++k) sum += kernel.emplace_back(std::exp(-0.5 * k * k / (sigma * sigma)));
        std::vector<double> blurred(fine.size());
        for (int i = 0; i < static_cast<int>(fine.size()); ++i) {
            double acc = 0;
            for (int k = -reach; k <= reach; ++k) {
                const int j = std::clamp(i + k, 0, static_cast<int>(fine.size()) - 1);
                acc += kernel[static_cast<std::size_t>(k + reach)] * fine[static_cast<std::size_t>(j)];
            }
            blurred[static_cast<std::size_t>(i)] = acc / sum;
        }
        fine.swap(blurred);
    }
    std::normal_distribution<double> noise(0.0, o.noise > 0 ? o.noise : 1.0);
    for (int p = 0; p < pixels; ++p) {
        double v = 0;
        for (int s = 0; s < kSub; ++s) v += fine[static_cast<std::size_t>(p * kSub + s)];
        v /= kSub;
        if (o.noise > 0) v += noise(rng);
        line.profile.push_back(std::clamp(static_cast<std::int32_t>(std::lround(v)), 0, 255));
    }
    return line;
}
