#include "CatalogNumber.h"

#include <algorithm>

namespace {
bool IsControl(char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

const char* CatalogNumberRefusal(std::string_view number) {
    if (std::all_of(number.begin(), number.end(), IsBlankOrControl)) return "is blank";
    if (number.find('/') != std::string_view::npos) return "holds \"/\"";
    // A backslash names no folder here, but the Windows shares the photos end up on refuse it.
    if (number.find('\x5c') != std::string_view::npos) return "holds \"\x5c\"";
    if (std::any_of(number.begin(), number.end(), IsControl)) return "holds a control character";
    if (number == "." || number == "..") return "is no file name";
    return nullptr;
}
