#pragma once
#include <string_view>

// Why a catalog number cannot be the base name of a photo's new name, or nullptr when it can:
// it is blank (nothing but blanks and control characters), holds a slash or a backslash, holds
// a control character (NUL and DEL included), or is "." or "..".
// Such a number would name no file of the target folder, or one elsewhere, or one the shares
// the photos end up on refuse.
const char* CatalogNumberRefusal(std::string_view number);
