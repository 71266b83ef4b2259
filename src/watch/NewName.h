#pragma once
#include <functional>
#include "TextTypes.h"

// Every occurrence of pattern replaced, ASCII letters in any case, left to right without
// overlap; an empty pattern changes nothing.
AnsiString ReplaceAllNoCase(const AnsiString& text, const AnsiString& pattern, const AnsiString& with);

// The photo's name with the base name replaced: only in the part before the last "." (so
// "g.jpg" keeps its ".jpg"), every occurrence, ASCII letters in any case. With `beforeDotOnly`
// only occurrences that a "." follows count. An empty base gives the replacement + the
// name's extension.
AnsiString ReplaceBaseName(const AnsiString& name, const AnsiString& base, const AnsiString& replacement,
                           bool beforeDotOnly);

struct NewName {
    AnsiString Name;
    AnsiString Suffix;  // empty when the photo got none
};

// The name a photo gets in the target folder. Without "Suffix All Images" the first choice has
// no suffix and the numbering of taken names starts at 1; with it, it starts at `suffixStart()`.
// The suffix is raised while `taken` says a file of that name exists.
NewName ChooseNewName(const AnsiString& name, const AnsiString& catalogNumber, bool suffixAllImages,
                      const std::function<int()>& suffixStart, const std::function<AnsiString(int)>& formatSuffix,
                      const std::function<bool(const AnsiString&)>& taken);
