#pragma once
#include <string>
#include "OutputHost.h"

// Puts the value of field `field`'s term in the packet into its Value and entry box.
void ReadFieldFromXmp(OutputHost& host, int field, const std::string& payload);

// Reads the current photo's packet into the fields: fields 0 to 10 with the Vascular database,
// all fields otherwise; field 0 only when no barcode filled it. Writes nothing but the log.
void ExtractXmpToFields(OutputHost& host);
