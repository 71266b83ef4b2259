// The Code 39 finder on the edge finder's elements: the widest bars and the widest spaces, as
// many as the format's barcode has wide ones, are taken as the wide elements.
#include "WideFinder.h"
#include <algorithm>
#include <iterator>
#include "BarcodeFormat.h"
#include "Code39.h"
#include "Code39Finders.h"
#include "ScanContext.h"

// Splits the width-sorted list into bars, keeping their width order.
bool IsDarkElement(const Bar& element)
{
    return element.IsDark;
}

// Picks the spaces out of the same width-sorted list.
bool IsLightElement(const Bar& element)
{
    return !element.IsDark;
}

std::string WideFinder(ScanContext& context, BarList elements)
{
    context.Host.markLocation("WF");
    const Code39WideCounts counts = ExpectedWideCounts(context.Settings.Format);
    const auto bars = static_cast<std::size_t>(counts.Bars);
    const auto spaces = static_cast<std::size_t>(counts.Spaces);
    // Cleared before the early returns, so the flag read at the end reflects this call only, and a
    // too-short list leaves it false.
    context.State.BarcodeFound = false;
    if (elements.size() < bars + spaces) return {};

    std::sort(elements.begin(), elements.end(), CompareBarWidth);
    BarList dark;
    BarList light;
    std::copy_if(elements.begin(), elements.end(), std::back_inserter(dark), IsDarkElement);
    std::copy_if(elements.begin(), elements.end(), std::back_inserter(light), IsLightElement);
    // Guarantees the tail ranges below lie inside each list. For example, with 4 expected wide
    // bars and 10 dark elements, dark[6..9] are taken.
    if (dark.size() < bars || light.size() < spaces) return {};

    elements.clear();
    // After the width sort, the last entries of each class are the ones taken as wide.
    elements.insert(elements.end(), dark.end() - static_cast<std::ptrdiff_t>(bars), dark.end());
    elements.insert(elements.end(), light.end() - static_cast<std::ptrdiff_t>(spaces), light.end());
    // Restores scan order, so the decoders read the wide elements left to right.
    std::sort(elements.begin(), elements.end(), CompareBarPosition);
    const BarList& wide = elements;

    // Tries three readings in turn, and each later one runs only if the one before fails
    // MatchesBarcodeFormat. First comes BandSToResults, then WideFlagsToWidths on the same list,
    // then BandSToResults on the list reversed, for a barcode read backwards.
    std::string text = BandSToResults(context, wide);
    if (!MatchesBarcodeFormat(context, text)) text = WideFlagsToWidths(context, wide);
    if (!MatchesBarcodeFormat(context, text)) {
        BarList reversed(wide.rbegin(), wide.rend());
        text = BandSToResults(context, reversed);
        MatchesBarcodeFormat(context, text);
    }
    if (context.State.BarcodeFound) context.Host.writeLog("--->Found with WF");
    // The text of the last attempt is returned even when it did not match. The caller must check
    // BarcodeFound.
    return text;
}
