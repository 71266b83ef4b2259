#pragma once
// A taxonomy page read record by record: each record's name and author come from that record
// alone, and the page counts only when its list of records closes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "PortalJson.h"

struct NameRecords {
    using Form = ListForm;
    Form form = Form::Foreign;
    std::int64_t records = 0;   // every element of the list, named or not
    // records whose "scientificName" is missing, no text, or nothing but blanks; left out
    std::int64_t nameless = 0;
    // "scientific name, blank, author" per named record, in page order; the values as they
    // stand in the page text (after the download's replacements), a missing author as empty.
    std::vector<std::string> names;
};

// Reads the page text that the download returns. Commas before a double quote are gone from
// it, so members may follow one another without a comma. Linear in the text.
NameRecords ReadNameRecords(std::string_view page);
