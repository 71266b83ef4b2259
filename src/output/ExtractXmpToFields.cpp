/*
 * Reads the current photo's file, takes its XMP packet and copies each field's term value into
 * FieldTable and its entry box through the host; a field whose term is absent keeps what it had.
 */
#include "ExtractXmpToFields.h"

#include <algorithm>

#include "FieldTable.h"
#include "Globals.h"
#include "JpegSegments.h"
#include "Misc.h"
#include "Paths.h"
#include "Xmp.h"
#include "XmpTermReader.h"

void ReadFieldFromXmp(OutputHost& host, int field, const std::string& payload) {
    const std::optional<std::string> value = ReadXmpTerm(payload, FieldTable[field].Term);
    if (!value) return;
    FieldTable[field].Value = *value;
    // A value is taken into FieldTable before the host call, so a throwing cascade still leaves it
    // stored.
    try {
        host.setFieldText(field, *value);
    } catch (...) {
        // A cascade's look-up failed; the field's value itself has been taken.
    }
    host.hidePickList();
}

void ExtractXmpToFields(OutputHost& host) {
    MarkLocation("EXMP");
    std::string bytes;
    if (!ReadFileToString(JoinPath(host.watchedFolder(), CurrentImageName), bytes)) return;
    MarkLocation("GetXMP");
    const std::string payload = GetXMP(bytes);
    if (payload.empty()) return;
    int count = static_cast<int>(FieldTable.size());
    // With database choice 0 only fields up to StateProvince are read.
    if (host.databaseChoice() == 0) count = std::min(count, Field::StateProvince + 1);
    for (int field = 0; field < count; ++field) {
        // A catalog number already filled is kept.
        if (field == Field::CatalogNumber && !FieldTable[field].Value.empty()) continue;
        ReadFieldFromXmp(host, field, payload);
    }
}
