#pragma once
#include <string>

struct ScanContext;

// Whether text is a catalog number of the format: '#' an ASCII digit, '@' an ASCII letter,
// '?' any one byte, anything else (also '*') that very byte. Every ".jpg" (any case) is removed
// from the text first. An empty text and a text longer than the format never match.
bool MatchesBarcodeFormat(const std::string& text, const std::string& format);
// The decoders' form: the format of the settings, and State.BarcodeFound set to the answer.
bool MatchesBarcodeFormat(ScanContext& context, const std::string& text);
