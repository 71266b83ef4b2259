#pragma once
// The settings kept in "Config.txt": a value type and its text form. The main window copies
// its controls into a Settings to save, and applies a parsed Settings to its controls at start.
#include <array>
#include <bitset>
#include <string>
#include <string_view>
#include <vector>
#include "FieldTable.h"
#include "TextTypes.h"

inline constexpr const char* SettingsFileName = "Config.txt";

// The sixteen keys, in the order the writer puts them.
enum class SettingsKey {
    BarcodeFormat, Rotation, SuffixFormat, FirstSuffix, Rename, Database, WriteCSV, CSVFile,
    Source, Dest, Mode, Sidecar, Sciname, LastYWindow, Code, Fields
};
inline constexpr int SettingsKeyCount = 16;
const char* SettingsKeyName(SettingsKey key);

// Number of items of each choice; a file value is clamped to them before any control or
// table is indexed with it.
inline constexpr int RotationChoices = 4;  // Horizontal, Vertical, Both, No Scan
inline constexpr int DatabaseChoices = 3;  // Vascular, Lichen, Bryophyte
inline constexpr int ModeChoices = 4;      // Rename and Move, By Specimen, Prompt Each Image, Rename Only
inline constexpr int CodeChoices = 2;      // Code 39, Code128; -1 is "nothing chosen"

// Every value defaults to the main window's design value; the two folders have none of their
// own (the window starts them on the program folder and the working directory).
struct Settings {
    AnsiString BarcodeFormat = "QZX0######";
    int Rotation = 1;
    AnsiString SuffixFormat = "_#";
    bool FirstSuffix = false;
    bool Rename = false;
    int Database = 0;
    bool WriteCSV = true;
    AnsiString CSVFile = "Images.csv";
    AnsiString Source;
    AnsiString Dest;
    int Mode = 0;
    bool Sidecar = false;
    bool Sciname = false;
    int LastYWindow = 100;
    int Code = -1;
    std::array<bool, Field::Count> Fields = AllFieldsSelected();

    static std::array<bool, Field::Count> AllFieldsSelected()
    {
        std::array<bool, Field::Count> all{};
        all.fill(true);
        return all;
    }
    bool operator==(const Settings&) const = default;
};

inline constexpr const char* FieldsLengthMessage =
    "Program updated.  Go to File->Select Fields and reconfigure.";
inline constexpr const char* SettingsReadErrorMessage =
    "Error reading config file Config.txt.  Using default values.";

struct SettingsReadResult {
    Settings settings;                    // start values with the file's keys applied
    std::bitset<SettingsKeyCount> given;  // keys the file set (a key given twice: its last value)
    std::vector<std::string> messages;    // for the operator, in the order they arose
    bool has(SettingsKey key) const { return given.test(static_cast<std::size_t>(key)); }
};

// Reads the text of a settings file (UTF-8) over the start values. Keys match exactly; lines
// are "key: value" ending in CR LF (a lone LF where the file has no CR LF at all); an optional
// first line starting "QWK" is skipped; reading stops when 5 or fewer bytes remain.
SettingsReadResult ParseSettings(std::string_view text, const Settings& start);

// The file text: the sixteen keys in order, CR LF after each but the last ("Fields").
AnsiString FormatSettings(const Settings& settings);

// Decimal integer with an optional sign and leading blanks; anything else gives fallback.
int StrToIntDef(std::string_view text, int fallback);
