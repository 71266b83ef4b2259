/*
 * Turns one profile into decoded text. FindContrastRegions walks the profile in 20-sample steps
 * and grows each stretch of strong contrast into a region. DecodeScanLine then runs the finders of
 * the chosen code on each region in turn. The finders report a match through State.BarcodeFound,
 * so each finder runs only while that flag is still false. The first region that matches is
 * recorded and drawn, and its text is returned.
 */
#include <algorithm>
#include "Code128.h"
#include "Code39Finders.h"
#include "EdgeFinder.h"
#include "ScanContext.h"
#include "ScanLine.h"

namespace {

constexpr std::int32_t kFirstHalfWidth = 20;
constexpr std::int32_t kAdvance = 20;
constexpr std::int32_t kContrast = 50;     // a window contrasts when max - min is greater
constexpr std::int32_t kStartOffset = 10;
constexpr std::int32_t kMinimumLength = 150;  // a region must be longer

struct MinMax {
    std::int32_t Lo = 0;
    std::int32_t Hi = 0;
};

// Window with centre x and half-width w: positions x - w .. x + w - 1, cut to the profile.
MinMax WindowRange(const std::vector<std::int32_t>& p, std::int32_t x, std::int32_t w)
{
    const auto n = static_cast<std::int32_t>(p.size());
    const std::int32_t from = std::max(x - w, 0);
    const std::int32_t to = std::min(x + w - 1, n - 1);
    MinMax range{p[static_cast<std::size_t>(x)], p[static_cast<std::size_t>(x)]};
    for (std::int32_t i = from; i <= to; ++i) {
        range.Lo = std::min(range.Lo, p[static_cast<std::size_t>(i)]);
        range.Hi = std::max(range.Hi, p[static_cast<std::size_t>(i)]);
    }
    return range;
}

}  // namespace

std::vector<ScanRegion> FindContrastRegions(const std::vector<std::int32_t>& p)
{
    std::vector<ScanRegion> regions;
    const auto n = static_cast<std::int32_t>(p.size());
    std::int32_t x = kFirstHalfWidth;
    while (x < n) {
        MinMax range = WindowRange(p, x, kFirstHalfWidth);
        if (range.Hi - range.Lo > kContrast) {
            const std::int32_t mid = (range.Hi + range.Lo) / 2;
            std::int32_t crossings = 0;
            // Counts how often neighbouring samples fall on opposite sides of the window's mid
            // grey.
            for (std::int32_t i = std::max(x - kFirstHalfWidth, 0); i <= x + kFirstHalfWidth - 1 && i + 1 < n; ++i)
                crossings += (p[static_cast<std::size_t>(i)] > mid) != (p[static_cast<std::size_t>(i + 1)] > mid);
            // Few crossings mean wide elements: look further for the contrast to go on.
            const std::int32_t halfWidth = 40 / std::max(crossings, 1) + 10;
            const std::int32_t start = x - kStartOffset;
            std::int32_t end = x;
            // The region grows 20 samples at a time. end ends up at the centre of the last window
            // tested, which is the first one whose contrast fell off or the last one before the
            // profile ends.
            do {
                range = WindowRange(p, x, halfWidth);
                end = x;
                x += kAdvance;
            } while (range.Hi - range.Lo > kContrast && x < n);
            if (end - start > kMinimumLength) regions.push_back({start, end});
        }
        // This also steps past the window that ended the region.
        x += kAdvance;
    }
    return regions;
}

std::string DecodeScanLine(ScanContext& context, BarList& elements)
{
    ScanState& state = context.State;
    context.Host.markLocation("FMR-0");
    if (state.GlobalY > 352 && state.GlobalY < 432) state.DebugLine = state.GlobalY;

    const std::vector<ScanRegion> regions = FindContrastRegions(state.Profile);
    if (regions.empty()) return {};

    const BarcodeType type = context.Settings.CodeType;
    // The finders only ever set the flag, so it must be cleared here. Otherwise a find from an
    // earlier line would stop every finder.
    state.BarcodeFound = false;
    for (const ScanRegion& region : regions) {
        std::string text;
        if (type == BarcodeType::Code39) {
            text = RL39(context, region.Start, region.End);
            // The result of RL39 is overwritten only when it matched nothing.
            if (!state.BarcodeFound) text = ParabolaFit39(context, region.Start, region.End);
        }
        if (!state.BarcodeFound) {
            FAB(context, elements, region.Start, region.End);
            // A region that yields no elements is skipped, and the next region is tried.
            if (elements.empty()) continue;
            if (type == BarcodeType::Code128) {
                text = New128(context, elements);
                if (state.BarcodeFound) context.Host.writeLog("---> Found in NC128R");
            }
            if (!state.BarcodeFound && type == BarcodeType::Code39) text = WideFinder(context, elements);
        }
        if (state.BarcodeFound) {
            // drawScanLine reads the region from the state, so the region must be stored before
            // the call.
            state.FoundRegionStart = region.Start;
            state.FoundRegionEnd = region.End;
            context.Host.drawScanLine(state, 255);
            return text;
        }
    }
    return {};
}
