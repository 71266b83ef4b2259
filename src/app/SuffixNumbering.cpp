#include "SuffixNumbering.h"

#include <algorithm>
#include <array>

namespace {

// Replaces every occurrence of pattern, left to right and without overlap.
AnsiString ReplaceAll(std::string_view text, std::string_view pattern, std::string_view with)
{
    AnsiString out;
    std::size_t from = 0;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos;
         at = text.find(pattern, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + pattern.size();
    }
    out.append(text.substr(from));
    return out;
}

AnsiString ZeroPadded(int n, std::size_t digits)
{
    AnsiString num = std::to_string(n);
    if (num.size() < digits)
        num.insert(0, digits - num.size(), '0');
    return num;
}

}  // namespace

AnsiString SuffixLetters(int n)
{
    if (n <= 0)
        return AnsiString(1, '`');  // the character just before "a"
    // Bijective base 26: after "z" come "aa".."az", "ba", ... so every suffix stays a
    // lower-case letter that any file system accepts.
    AnsiString letters;
    for (unsigned v = static_cast<unsigned>(n); v > 0; v = (v - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('a' + (v - 1) % 26));
    return letters;
}

AnsiString FormatSuffix(int n, std::string_view format)
{
    if (n < 0)
        return {};
    static constexpr std::array<std::string_view, 4> digitPatterns{"####", "###", "##", "#"};
    for (std::string_view pattern : digitPatterns) {
        if (format.find(pattern) != std::string_view::npos)
            return ReplaceAll(format, pattern, ZeroPadded(n, pattern.size()));
    }
    if (format.find('@') != std::string_view::npos)
        return ReplaceAll(format, "@", SuffixLetters(n));
    return std::to_string(n);
}

SuffixStartState NormaliseSuffixStart(SuffixStartState s, std::string_view format)
{
    // An up-down never stands outside its range.
    auto setTens = [&s](int v) { s.tens = std::clamp(v, s.tensMin, s.tensMax); };
    auto setOnes = [&s](int v) { s.ones = std::clamp(v, s.onesMin, s.onesMax); };

    int n = s.ones + s.tens;
    if (n > 0) {
        // A carry past the top of the tens keeps the highest start rather than dropping back.
        n = std::min(n, s.tensMax + 9);
        setTens(n / 10 * 10);
        setOnes(n % 10);
    } else {
        setTens(0);
        setOnes(0);
    }

    if (format.find('@') != std::string_view::npos) {
        s.onesMax = 26;
        const int start = s.start();
        setOnes(start >= 27 ? 1 : start);
        setTens(0);
        s.tensEnabled = false;
    } else {
        s.tensEnabled = true;
        s.tensMax = 1000;
    }
    return s;
}
