/*
 * Builds a photo's new name: the catalog number, with or without a suffix, takes the place of the
 * base name in the part before the last dot. ChooseNewName drives this through the caller's
 * callbacks, asking for a start number, a suffix text and whether a name is taken, and raises the
 * number until a free name comes back.
 */
#include "NewName.h"

#include "FileNames.h"
#include "FileSystem.h"

namespace {

// Replaces every occurrence of pattern (ASCII case ignored), left to right and without overlap,
// that `followedByDot` allows.
AnsiString ReplaceNoCase(const AnsiString& text, const AnsiString& pattern, const AnsiString& with,
                         bool followedByDot) {
    AnsiString out;
    std::size_t from = 0;
    // An empty pattern skips the loop, so the text is returned unchanged; the loop stops once the
    // pattern no longer fits.
    for (std::size_t at = 0; !pattern.empty() && at + pattern.size() <= text.size();) {
        // The end of the text counts as followed by a dot. With pattern "img_1", "IMG_1.IMG_1" has
        // both occurrences replaced, while "IMG_12" keeps its own.
        const bool dotFollows = at + pattern.size() == text.size() || text[at + pattern.size()] == '.';
        if (SameNameNoCase(std::string_view(text).substr(at, pattern.size()), pattern) &&
            (!followedByDot || dotFollows)) {
            out.append(text, from, at - from);
            out.append(with);
            at += pattern.size();
            from = at;
        } else {
            // No match moves on one character; a match jumps past itself, so "aaa" with pattern
            // "aa" gets one replacement and keeps the last "a".
            ++at;
        }
    }
    out.append(text, from, AnsiString::npos);
    return out;
}

}  // namespace

AnsiString ReplaceAllNoCase(const AnsiString& text, const AnsiString& pattern, const AnsiString& with) {
    return ReplaceNoCase(text, pattern, with, false);
}

AnsiString ReplaceBaseName(const AnsiString& name, const AnsiString& base, const AnsiString& replacement,
                           bool beforeDotOnly) {
    // A name without a dot has an empty extension here, so the result is just the replacement.
    if (base.empty()) {
        AnsiString extension;
        SplitFileName(name, extension);
        return replacement + extension;
    }
    const std::size_t lastDot = name.rfind('.');
    // "IMG_1.CR2.jpg" has stem "IMG_1.CR2" and extension ".jpg".
    const AnsiString stem = lastDot == AnsiString::npos ? name : name.substr(0, lastDot);
    const AnsiString extension = lastDot == AnsiString::npos ? AnsiString() : name.substr(lastDot);
    // The end of the stem stands before the last ".", so it counts as followed by one.
    return ReplaceNoCase(stem, base, replacement, beforeDotOnly) + extension;
}

NewName ChooseNewName(const AnsiString& name, const AnsiString& catalogNumber, bool suffixAllImages,
                      const std::function<int()>& suffixStart, const std::function<AnsiString(int)>& formatSuffix,
                      const std::function<bool(const AnsiString&)>& taken) {
    AnsiString extension;
    const AnsiString base = SplitFileName(name, extension);

    int n = 0;
    NewName chosen;
    if (suffixAllImages) {
        n = suffixStart();
        chosen.Suffix = formatSuffix(n);
        // Only this first choice replaces just the occurrences followed by a dot or ending the
        // stem; the retries below replace every occurrence.
        chosen.Name = ReplaceBaseName(name, base, catalogNumber + chosen.Suffix, true);
    } else {
        chosen.Name = ReplaceBaseName(name, base, catalogNumber, false);
    }
    // Without "Suffix All Images" n is 0 here, so the first retry uses formatSuffix(1): for
    // catalog number "ABC1" and a taken "ABC1.jpg", the next candidate is "ABC1" + formatSuffix(1)
    // + ".jpg". The loop ends only when `taken` answers false.
    while (taken(chosen.Name)) {
        ++n;
        chosen.Suffix = formatSuffix(n);
        chosen.Name = ReplaceBaseName(name, base, catalogNumber + chosen.Suffix, false);
    }
    return chosen;
}
