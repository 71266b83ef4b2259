#pragma once
// Every global that more than one subsystem reads or writes. The subsystem named in the
// comment sets it; everything runs on the user-interface thread.
#include <array>
#include <cstdint>
#include <vector>
#include "FieldRecord.h"
#include "GreyBitmap.h"
#include "RenameRecord.h"
#include "TextTypes.h"

class QWidget;

extern std::vector<FieldRecord> FieldTable;    // built at start-up
extern std::vector<RenameRecord> RenameList;   // watching; emptied by StopWatching
extern AnsiString ProgramFolder;               // program folder, with a trailing "/"
extern const AnsiString ProgramVersion;        // "0.10.3.5"
extern QWidget* MainWindowHandle;              // the main window, found at start-up
extern AnsiString CurrentImageName;            // photo loader
extern const std::array<AnsiString, 3> DatabaseNames;  // "Vascular", "Lichen", "Bryophyte"
extern UTF8String TablePrefix;                 // data-entry window, watching start
extern bool PhotoFormCreated;
extern bool IsProcessing;                      // watch pass under way
extern bool IsNewSpecimen;
extern std::int32_t ProcessedCount;            // photos handled since watching started
extern bool UpdatingAll;
extern std::int32_t UpdateAllStep;
extern AnsiString WebImportTable;
extern std::int32_t LastYWindow;               // settings file; default 100
extern bool DebugModeOn;                       // View > Debug Mode; default true

// Scan state of the barcode engine; KnownY carries over to the next photo.
extern std::int32_t KnownY;
extern std::int32_t GlobalY;
extern bool BarcodeFound;
extern std::int32_t FoundRegionStart;
extern std::int32_t FoundRegionEnd;
extern bool ScanVertical;

extern GreyBitmap ScanBitmap;     // grey photo the engine reads
extern GreyBitmap DisplayBitmap;  // zoomed picture of the data-entry window
