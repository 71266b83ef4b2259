#pragma once
#include "TextTypes.h"

// One photo that watching renamed (also recorded when its move failed).
struct RenameRecord {
    AnsiString BaseName;       // name as it arrived, up to its first "."
    AnsiString CatalogNumber;  // the number the new name was made from
    AnsiString Suffix;         // the suffix text renaming gave it
};

// Same base name, byte for byte (case counts).
bool RenameRecordMatchesBase(const RenameRecord& record, const AnsiString& key);

// Sort order of RenameList: greater suffix first, bytes compared unsigned, a prefix is smaller.
bool RenameRecordSuffixOrder(const RenameRecord& first, const RenameRecord& second);
