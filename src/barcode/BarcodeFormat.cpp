/*
 * Checks decoded text against a catalog-number format after stripping the photo extension, and
 * lets decoders record the answer in the scan state.
 */
#include "BarcodeFormat.h"
#include "ScanContext.h"

namespace {

bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Photo names come with their extension; the number is what remains without ".jpg".
std::string WithoutJpg(const std::string& text)
{
    static constexpr char kJpg[] = ".jpg";
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool isJpg = i + 4 <= text.size();
        // The four bytes are compared case-insensitively, so "12.JPG34" becomes "1234".
        for (std::size_t k = 0; isJpg && k < 4; ++k) isJpg = AsciiLower(text[i + k]) == kJpg[k];
        if (isJpg) {
            // A matched extension is skipped whole and its bytes are not examined again.
            i += 4;
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace

bool MatchesBarcodeFormat(const std::string& text, const std::string& format)
{
    const std::string number = WithoutJpg(text);
    // An empty text would match an empty format and make every region a find.
    if (number.empty() || number.size() != format.size()) return false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const auto want = static_cast<unsigned char>(format[i]);
        const auto have = static_cast<unsigned char>(number[i]);
        // The exact byte comparison comes first, so a format '#' also accepts a literal '#' in the
        // text.
        const bool ok = have == want || (want == '@' && IsAsciiLetter(have)) || (want == '#' && IsAsciiDigit(have)) ||
                        want == '?';
        if (!ok) return false;
    }
    return true;
}

bool MatchesBarcodeFormat(ScanContext& context, const std::string& text)
{
    // BarcodeFound is overwritten on every call, also with false.
    context.State.BarcodeFound = MatchesBarcodeFormat(text, context.Settings.Format);
    return context.State.BarcodeFound;
}
