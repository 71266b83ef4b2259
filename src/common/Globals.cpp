/*
 * Defines every global that Globals.h declares and gives each its start value: no photo loaded, no
 * watch pass under way, and a zero count of photos handled.
 */
#include "Globals.h"

std::vector<FieldRecord> FieldTable;
std::vector<RenameRecord> RenameList;
AnsiString ProgramFolder;
const AnsiString ProgramVersion = "0.10.3.5";
QWidget* MainWindowHandle = nullptr;
AnsiString CurrentImageName;
const std::array<AnsiString, 3> DatabaseNames = {"Vascular", "Lichen", "Bryophyte"};
UTF8String TablePrefix;
bool PhotoFormCreated = false;
bool IsProcessing = false;
bool IsNewSpecimen = false;
std::int32_t ProcessedCount = 0;
bool UpdatingAll = false;
std::int32_t UpdateAllStep = 0;
AnsiString WebImportTable;
std::int32_t LastYWindow = 100;
bool DebugModeOn = true;

std::int32_t KnownY = 0;
std::int32_t GlobalY = 0;
bool BarcodeFound = false;
std::int32_t FoundRegionStart = 0;
std::int32_t FoundRegionEnd = 0;
bool ScanVertical = false;

// Both start at zero width and height, so empty() is true until a picture is put in.
GreyBitmap ScanBitmap;
GreyBitmap DisplayBitmap;
