#pragma once
// The main window's database choice (Vascular, Lichen, Bryophyte) and the tables it names.
#include "TextTypes.h"

// The database of a choice; a choice outside 0..2 is taken as the first, Vascular.
const AnsiString& DatabaseNameFor(int databaseChoice);
// TablePrefix for a choice: the first four letters of its database's name.
UTF8String TablePrefixFor(int databaseChoice);
