#pragma once
#include <array>
#include <cstddef>
#include <string_view>

// Code 39 element widths, one digit per element in the order bar, space, bar, ... bar:
// '1' narrow, '2' wide. Entries 0..36 belong to the characters of Code39Alphabet in its order;
// then the start/stop character '*' and '+', which is read only as the lower-case shift of the
// full-ASCII form ('+' 'A' reads 'a'). Every entry has three wide elements of nine.
inline constexpr std::array<std::string_view, 39> Code39Patterns{
    "111221211", "211211112", "112211112", "212211111", "111221112",  // 0 1 2 3 4
    "211221111", "112221111", "111211212", "211211211", "112211211",  // 5 6 7 8 9
    "211112112", "112112112", "212112111", "111122112", "211122111",  // A B C D E
    "112122111", "111112212", "211112211", "112112211", "111122211",  // F G H I J
    "211111122", "112111122", "212111121", "111121122", "211121121",  // K L M N O
    "112121121", "111111222", "211111221", "112111221", "111121221",  // P Q R S T
    "221111112", "122111112", "222111111", "121121112", "221121111",  // U V W X Y
    "122121111", "121111212",                                         // Z -
    "121121211",                                                      // * start/stop
    "121112121",                                                      // + shift
};

// The characters that have a pattern of their own. '.', space, '$', '/' and '%' are left out:
// catalog numbers never hold them, and a label that does is not read.
inline constexpr std::string_view Code39Alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-";

inline constexpr std::size_t Code39StartStopEntry = 37;
inline constexpr std::size_t Code39ShiftEntry = 38;
inline constexpr std::string_view Code39StartStop = Code39Patterns[Code39StartStopEntry];
inline constexpr std::string_view Code39Shift = Code39Patterns[Code39ShiftEntry];

// One character with its gap: nine elements and the narrow space after it.
inline constexpr std::size_t Code39CharacterPitch = 10;
inline constexpr std::size_t Code39PatternLength = 9;
// Width sum of every valid pattern: six narrow (1) and three wide (2) elements.
inline constexpr int Code39PatternWidth = 12;

static_assert(Code39Alphabet.size() == 37);
static_assert(Code39Patterns.size() == Code39Alphabet.size() + 2);
