// Width digits rebuilt from the distances between the wide elements of a Code 39 barcode.
#include <cmath>
#include "Code39.h"
#include "Code39Tables.h"
#include "ScanContext.h"

namespace {

// Narrow elements per character-length stretch: m (a narrow bar and a narrow space together)
// is this share of the distance from the start's wide space to the seventh wide element.
constexpr double ModulePerSpan = 0.06466;
// Where a run between two wide elements of one colour passes to the next odd count.
constexpr double OddRunOffset = 1.46;
// No two wide elements of a valid Code 39 barcode have more narrow ones between them than this
// (13 at most); a longer run means a spacing that no barcode has, and a read that would
// otherwise build millions of digits.
constexpr float MaxNarrowRun = 30.0f;
// Digits kept behind a repaired start character.
constexpr std::size_t MaxDigitsAfterStart = 1000;

}  // namespace

std::string BandSToResults(ScanContext& context, const BarList& wide)
{
    const auto fail = [&context]() {
        context.State.BarcodeFound = false;
        return std::string();
    };
    if (wide.size() < 7) return fail();

    const float span = wide[6].Position - wide[0].Position;
    if (span == 0.0f) return fail();
    const auto module = static_cast<float>(span * ModulePerSpan);
    const auto offset = static_cast<float>(module * OddRunOffset);
    if (!std::isfinite(module) || !std::isfinite(offset) || module == 0.0f) return fail();

    std::string digits = "1";  // the start's first bar is narrow and not in the list
    for (std::size_t l = 0; l + 1 < wide.size(); ++l) {
        digits += '2';
        const float d = wide[l + 1].Position - wide[l].Position;
        // Same colour: an odd number of narrow elements lies between; otherwise an even one.
        const float run = (wide[l].IsDark == wide[l + 1].IsDark)
                              ? 2.0f * std::floor((d - offset) / module) + 1.0f
                              : 2.0f * std::floor((d - module) / module);
        if (!std::isfinite(run) || run > MaxNarrowRun) return fail();
        if (run > 0.0f) digits.append(static_cast<std::size_t>(run), '1');

        if (digits.size() >= Code39CharacterPitch &&
            std::string_view(digits).substr(0, Code39PatternLength) != Code39StartStop) {
            // One element read one width step off is mended; more is not a start character.
            if (PatternDistance(std::string_view(digits).substr(0, Code39PatternLength), Code39StartStop) != 1)
                return fail();
            digits = std::string(Code39StartStop) + digits.substr(Code39PatternLength, MaxDigitsAfterStart);
            context.Host.writeLog("Correcting Start code");
        }
    }
    // The last wide element gets no digit: the digits end inside the stop character.
    return DecodeCode39(context, digits);
}
