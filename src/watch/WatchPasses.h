#pragma once
#include "WatchingHost.h"

// One sweep over the watched folder in the current watching mode; Rename Only then ends
// watching. IsProcessing is set while it runs and cleared on every way out. Afterwards the wait
// window closes, an abort request switches the run flag off, and messages are pumped once.
void RunWatchPass(WatchingHost& host);

// The passes. Each works on the folder's photos as they were listed (sorted) when it began,
// skips a photo that has gone meanwhile or whose name it gave itself, and takes no further
// photo once the run flag is off or an abort is requested.
void PassRenameAndMove(WatchingHost& host);    // scan each photo; the window only without a barcode
void PassBySpecimen(WatchingHost& host);       // a specimen's first photo confirmed, the rest follow it
void PassPromptEachImage(WatchingHost& host);  // the operator confirms every photo
void PassRenameOnly(WatchingHost& host);       // rename in place the photos not yet named after a number

// Rename Only's test whether a photo already carries a catalog number: the name without any
// ".jpg" (any case), cut before the first occurrence of the suffix format's first character.
AnsiString RenameOnlyBase(const AnsiString& name, const AnsiString& suffixFormat);
