#pragma once
// Suffix text of a number and the suffix start number kept by the two up-downs of the
// "Multiple Images" group. Pure functions: the main window feeds them its controls' values.
#include <string_view>
#include "TextTypes.h"

// The suffix of n under a format: the first of "####", "###", "##", "#" present is replaced
// (every occurrence, left to right) by n with leading zeros to that many digits; otherwise each
// "@" becomes n as letters; a format with neither gives the plain number. n < 0 gives "".
AnsiString FormatSuffix(int n, std::string_view format);

// The letters an "@" stands for: 1..26 give "a".."z", 27 and up continue "aa", "ab", ...,
// "zz", "aaa" (no character a file system refuses); 0 gives the grave accent "`".
AnsiString SuffixLetters(int n);

// Positions and limits of the two up-downs (tens step 10, ones step 1; each may stand one
// step beyond 0..9 so that the display can borrow from or carry into the tens).
struct SuffixStartState {
    int tens = 0;
    int ones = 1;
    int onesMin = -1;
    int onesMax = 11;
    int tensMin = 0;
    int tensMax = 100;
    bool tensEnabled = true;

    int start() const { return tens + ones; }
    bool operator==(const SuffixStartState&) const = default;
};

// Normalises the positions after an arrow click or a format change: carries and borrows
// between ones and tens, keeps the start at 0 or more and applies the limits of an "@" format
// (the whole start number on the ones, at most 26, tens 0 and disabled).
SuffixStartState NormaliseSuffixStart(SuffixStartState state, std::string_view format);

// The main window's suffix start: the tens edit's number plus the ones edit's number.
int SuffixStart();
// The suffix of n under the main window's suffix format, read anew at each call.
AnsiString FormatSuffix(int n);
