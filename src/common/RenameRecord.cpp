#include "RenameRecord.h"

#include <algorithm>

bool RenameRecordMatchesBase(const RenameRecord& record, const AnsiString& key)
{
    return record.BaseName == key;
}

bool RenameRecordSuffixOrder(const RenameRecord& first, const RenameRecord& second)
{
    // Bytes compared as unsigned values: a UTF-8 suffix byte (>= 0x80) is greater than any ASCII byte.
    const auto unsignedLess = [](char a, char b) {
        return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
    };
    return std::lexicographical_compare(second.Suffix.begin(), second.Suffix.end(),
                                        first.Suffix.begin(), first.Suffix.end(), unsignedLess);
}
