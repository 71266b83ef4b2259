// Code 39 counts and the decoding of width-digit strings.
#include <algorithm>
#include <cstdlib>
#include "BarcodeFormat.h"
#include "Code39.h"
#include "Code39Tables.h"
#include "ScanContext.h"

namespace {

bool IsLowerAscii(char c)
{
    return c >= 'a' && c <= 'z';
}

// Index of the pattern in Code39Patterns, or -1.
int FindPattern(std::string_view pattern)
{
    const auto it = std::find(Code39Patterns.begin(), Code39Patterns.end(), pattern);
    return it == Code39Patterns.end() ? -1 : static_cast<int>(it - Code39Patterns.begin());
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

Code39WideCounts ExpectedWideCounts(const std::string& format)
{
    const auto characters = static_cast<std::int32_t>(format.size()) + 2;  // with start and stop
    // Every lower-case letter, the last one included, brings a '+' with three wide spaces.
    const auto shifts = static_cast<std::int32_t>(std::count_if(format.begin(), format.end(), IsLowerAscii));
    return {2 * characters, characters + 3 * shifts};
}

int PatternWidthSum(std::string_view pattern)
{
    int sum = 0;
    for (char c : pattern) sum += c - '0';
    return sum;
}

int PatternDistance(std::string_view a, std::string_view b)
{
    int distance = 0;
    for (std::size_t i = 0; i < Code39PatternLength; ++i) {
        const int da = i < a.size() ? a[i] - '0' : 0;
        const int db = i < b.size() ? b[i] - '0' : 0;
        distance += std::abs(da - db);
    }
    return distance;
}

std::string DecodeCode39(ScanContext& context, const std::string& digits)
{
    context.State.BarcodeFound = false;
    const auto fail = [&context]() {
        context.State.BarcodeFound = false;
        return std::string();
    };

    // Slot j holds the j-th character after the start character and its gap.
    const auto slot = [&digits](std::size_t j) -> std::string_view {
        const std::size_t first = Code39CharacterPitch * j + Code39CharacterPitch;
        if (first >= digits.size()) return {};
        return std::string_view(digits).substr(first, Code39PatternLength);
    };

    std::size_t wanted = context.Settings.Format.size();
    std::string text;
    bool shift = false;
    std::size_t j = 0;
    while (j < wanted) {
        const std::string_view pattern = slot(j);
        if (PatternWidthSum(pattern) != Code39PatternWidth) return fail();
        if (pattern == Code39Shift) {
            // A shift is not one of the format's characters: read one more.
            shift = true;
            ++wanted;
            ++j;
            continue;
        }
        const int entry = FindPattern(pattern);
        if (entry < 0 || entry == static_cast<int>(Code39StartStopEntry)) return fail();
        const char c = Code39Alphabet[static_cast<std::size_t>(entry)];
        text += shift ? LowerAscii(c) : c;
        shift = false;
        ++j;
    }

    // The stop character must come right after the data; otherwise this is the head of a longer
    // label, and a photo filed under a shorter number is worse than no read. The digits of a
    // wide-element list end at the stop's last wide bar, so its first six elements are what
    // every reader has seen.
    constexpr std::size_t stopSeen = 6;
    const std::string_view stop = slot(j);
    if (stop.size() < stopSeen || stop != Code39StartStop.substr(0, stop.size())) return fail();

    MatchesBarcodeFormat(context, text);
    return text;
}
