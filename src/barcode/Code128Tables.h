#pragma once
// The Code 128 symbol tables, fixed at compile time.
#include <array>
#include <string_view>

// Widths in modules of bar, space, bar, space, bar, space for the values 0..105:
// 99 Code C, 100 Code B, 103 Start A, 104 Start B, 105 Start C. Stop is never read.
inline constexpr std::array<std::string_view, 106> Code128Patterns{
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232",
};

namespace code128_detail {
// Code set B: value v is the character 32 + v; the quote, apostrophe, comma, backslash and
// everything from 94 on show as "X".
constexpr std::array<char, 106> MakeChars()
{
    std::array<char, 106> chars{};
    for (int v = 0; v < 106; ++v) {
        const bool shown = v <= 93 && v != 2 && v != 7 && v != 12 && v != 60;
        chars[v] = shown ? static_cast<char>(32 + v) : 'X';
    }
    return chars;
}
inline constexpr std::array<char, 106> CharBytes = MakeChars();
}  // namespace code128_detail

inline constexpr std::array<std::string_view, 106> Code128Chars = [] {
    std::array<std::string_view, 106> texts{};
    for (std::size_t v = 0; v < texts.size(); ++v) texts[v] = std::string_view(&code128_detail::CharBytes[v], 1);
    return texts;
}();
