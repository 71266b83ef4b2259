#pragma once
// A Perl-compatible pattern (PCRE2, 8-bit), compiled once and matched against UTF-8 text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct pcre2_real_code_8;

// How the pattern reads its text: byte by byte, or as UTF-8 characters (so "." takes one whole
// character), where bytes that are no UTF-8 are stepped over instead of failing the match.
enum class PatternText { Bytes, Utf8 };

class PerlPattern {
public:
    // Letter case counts, "." stops at a line feed. Throws on a bad pattern.
    explicit PerlPattern(const char* pattern, PatternText text = PatternText::Bytes);
    ~PerlPattern();
    PerlPattern(const PerlPattern&) = delete;
    PerlPattern& operator=(const PerlPattern&) = delete;

    // Offsets of one match: group 0 (the whole match) first; an unset group is npos, npos.
    struct Match {
        std::vector<std::size_t> bounds;  // start, end of each group
        std::string_view group(std::string_view subject, int index) const;
        std::size_t start() const { return bounds[0]; }
        std::size_t end() const { return bounds[1]; }
    };

    // The first match at or after offset; with anchored set, only one that starts at offset.
    bool find(std::string_view subject, std::size_t offset, Match& match, bool anchored = false) const;

private:
    pcre2_real_code_8* code_ = nullptr;
    pcre2_real_code_8* anchoredCode_ = nullptr;  // the same pattern, matching only at the offset
};
