#pragma once
#include "TextTypes.h"

// A photo's name: it ends in ".jpg" in any letter case (a name that is only ".jpg" counts).
bool IsJpegName(const AnsiString& name);

// Splits a file name at its first ".": returns the base name, trimmed of blanks and control
// characters, and writes the whole rest (the "." included) to extension. A name without "."
// has an empty base name and no extension.
AnsiString SplitFileName(const AnsiString& name, AnsiString& extension);

// True when the catalog number can be the base name of the photo's new name
// (CatalogNumberRefusal). Otherwise shows and logs why the photo `name` stays where it is.
bool CheckBaseName(const AnsiString& catalogNumber, const AnsiString& name);
