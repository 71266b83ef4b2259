/*
 * Converts between a Settings value and the "key: value" text of the settings file. ParseSettings
 * starts from the caller's values and reads the text as key and value tokens. Each key is looked
 * up by its position in the name table, and only the matching field is overwritten, with a note of
 * which keys appeared. FormatSettings writes every key in enum order. Parsing and writing both
 * index the name table by SettingsKey's value, so the two orders must stay the same.
 */
#include "SettingsFile.h"

#include <algorithm>
#include <charconv>
#include "Misc.h"

namespace {

// Indexed by SettingsKey's value; a name out of place would read and write another field.
constexpr std::array<const char*, SettingsKeyCount> KeyNames{
    "BarcodeFormat", "Rotation", "SuffixFormat", "FirstSuffix", "Rename", "Database",
    "WriteCSV", "CSVFile", "Source", "Dest", "Mode", "Sidecar", "Sciname", "LastYWindow",
    "Code", "Fields"};

// Blanks and control characters, as the tokeniser trims them.
std::string_view TrimControls(std::string_view s)
{
    // Every byte up to 32 (the space) counts as blank; the unsigned cast keeps bytes above 127 as
    // text.
    auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// An exact, case-sensitive match; a name not in the table gives -1.
int FindKey(std::string_view key)
{
    for (int i = 0; i < SettingsKeyCount; ++i)
        if (key == KeyNames[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

// Each line ends in CR LF; FormatSettings writes the last key itself so that it gets none.
void AppendLine(AnsiString& out, SettingsKey key, std::string_view value)
{
    out += SettingsKeyName(key);
    out += ": ";
    out += value;
    out += "\r\n";
}

const char* Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

const char* SettingsKeyName(SettingsKey key)
{
    return KeyNames.at(static_cast<std::size_t>(key));
}

// std::from_chars takes a leading '-' but not '+', so a '+' is skipped first. Example: " +7" gives
// 7. Empty text, overflow or anything left after the digits gives fallback.
int StrToIntDef(std::string_view text, int fallback)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, ec] = std::from_chars(text.data(), end, value);
    // Trailing blanks are not skipped, so "12 " gives fallback.
    if (text.empty() || ec != std::errc{} || stop != end)
        return fallback;
    return value;
}

SettingsReadResult ParseSettings(std::string_view text, const Settings& start)
{
    SettingsReadResult result{start, {}, {}};
    Settings& s = result.settings;
    AnsiString rest(text);

    if (rest.compare(0, 3, "QWK") == 0)
        NextToken(rest, "\r\n", true);

    // The body runs at least once, even on empty text. Reading stops once 5 or fewer bytes remain,
    // so a shorter trailing fragment is ignored.
    do {
        const AnsiString key = NextToken(rest, ":", true);
        const AnsiString value = NextToken(rest, "\r\n", true);
        // Worked out for every key but used only by the numeric and flag keys; a non-number reads
        // as 0, so "Rename: yes" is false.
        const int n = StrToIntDef(value, 0);
        const int index = FindKey(key);
        // In a do-while, continue goes to the loop condition: an unknown key is skipped and
        // reading goes on.
        if (index < 0)
            continue;
        result.given.set(static_cast<std::size_t>(index));
        switch (static_cast<SettingsKey>(index)) {
        case SettingsKey::BarcodeFormat: s.BarcodeFormat = value; break;
        case SettingsKey::SuffixFormat: s.SuffixFormat = value; break;
        case SettingsKey::CSVFile: s.CSVFile = value; break;
        case SettingsKey::Source: s.Source = value; break;
        case SettingsKey::Dest: s.Dest = value; break;
        // Choices are clamped here, before a control or a table is indexed with them.
        case SettingsKey::Rotation: s.Rotation = std::clamp(n, 0, RotationChoices - 1); break;
        case SettingsKey::Database: s.Database = std::clamp(n, 0, DatabaseChoices - 1); break;
        case SettingsKey::Mode: s.Mode = std::clamp(n, 0, ModeChoices - 1); break;
        // -1 stays allowed as "nothing chosen"; 7 becomes 1 and -3 becomes -1.
        case SettingsKey::Code: s.Code = std::clamp(n, -1, CodeChoices - 1); break;
        case SettingsKey::FirstSuffix: s.FirstSuffix = n != 0; break;
        case SettingsKey::Rename: s.Rename = n != 0; break;
        case SettingsKey::WriteCSV: s.WriteCSV = n != 0; break;
        case SettingsKey::Sidecar: s.Sidecar = n != 0; break;
        case SettingsKey::Sciname: s.Sciname = n != 0; break;
        case SettingsKey::LastYWindow: s.LastYWindow = n; break;
        case SettingsKey::Fields: {
            // A wrong length is still applied, after the message. Missing places become false,
            // extra ones are ignored, and any character but '1' is false. With three fields, "10"
            // gives true, false, false.
            const std::string_view flags = TrimControls(value);
            if (flags.size() != s.Fields.size())
                result.messages.emplace_back(FieldsLengthMessage);
            for (std::size_t i = 0; i < s.Fields.size(); ++i)
                s.Fields[i] = i < flags.size() && flags[i] == '1';
            break;
        }
        }
    } while (rest.size() > 5);
    return result;
}

AnsiString FormatSettings(const Settings& s)
{
    AnsiString out;
    AppendLine(out, SettingsKey::BarcodeFormat, s.BarcodeFormat);
    AppendLine(out, SettingsKey::Rotation, std::to_string(s.Rotation));
    AppendLine(out, SettingsKey::SuffixFormat, s.SuffixFormat);
    AppendLine(out, SettingsKey::FirstSuffix, Flag(s.FirstSuffix));
    AppendLine(out, SettingsKey::Rename, Flag(s.Rename));
    AppendLine(out, SettingsKey::Database, std::to_string(s.Database));
    AppendLine(out, SettingsKey::WriteCSV, Flag(s.WriteCSV));
    AppendLine(out, SettingsKey::CSVFile, s.CSVFile);
    AppendLine(out, SettingsKey::Source, s.Source);
    AppendLine(out, SettingsKey::Dest, s.Dest);
    AppendLine(out, SettingsKey::Mode, std::to_string(s.Mode));
    AppendLine(out, SettingsKey::Sidecar, Flag(s.Sidecar));
    AppendLine(out, SettingsKey::Sciname, Flag(s.Sciname));
    AppendLine(out, SettingsKey::LastYWindow, std::to_string(s.LastYWindow));
    AppendLine(out, SettingsKey::Code, std::to_string(s.Code));
    // Fields comes last, with one digit per field and no line end.
    out += SettingsKeyName(SettingsKey::Fields);
    out += ": ";
    for (bool selected : s.Fields)
        out += Flag(selected);
    return out;
}
