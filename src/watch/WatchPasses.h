#pragma once
#include "UnreadablePhotos.h"
#include "WatchingHost.h"

// One sweep over the watched folder in the current watching mode; Rename Only then ends
// watching. IsProcessing is set while it runs and cleared on every way out. Afterwards the wait
// window closes, an abort request switches the run flag off, and messages are pumped once.
// `unreadable`: the photos reported unreadable so far in this watching run.
void RunWatchPass(WatchingHost& host, UnreadablePhotos& unreadable);

// The passes. Each works on the folder's photos as they were listed (sorted) when it began,
// skips a photo that has gone meanwhile, whose name it gave itself or that was reported
// unreadable and has not changed since, and takes no further photo once the run flag is off or
// an abort is requested. A photo that does not load (still being written, unreadable) or whose
// scan a stop cut short is left where it is, uncounted; the pass goes on with the next.
// Rename and Move: the window only without a barcode. By Specimen: a specimen's first photo
// confirmed, the rest follow it. Prompt Each Image: the operator confirms every photo. Rename
// Only: rename in place the photos not yet named after a number.
void PassRenameAndMove(WatchingHost& host, UnreadablePhotos& unreadable);
void PassBySpecimen(WatchingHost& host, UnreadablePhotos& unreadable);
void PassPromptEachImage(WatchingHost& host, UnreadablePhotos& unreadable);
void PassRenameOnly(WatchingHost& host, UnreadablePhotos& unreadable);

// Rename Only's test whether a photo already carries a catalog number: the name without any
// ".jpg" (any case), cut before the first occurrence of the suffix format's first character.
AnsiString RenameOnlyBase(const AnsiString& name, const AnsiString& suffixFormat);
