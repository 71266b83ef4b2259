/*
 * Tests the text form of the settings. FormatSettings writes a Settings value as text.
 * ParseSettings reads such text on top of given start values and returns the resulting settings,
 * the set of keys the text gave, and any messages. A full round trip, a table of reader edge
 * cases, and a check of the given-key set cover the format.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "SettingsFile.h"

namespace {

// Sets every key, with non-ASCII paths and names, and a Fields pattern from i % 3 != 1, which
// gives true, false, true, true, false, true and so on.
Settings EveryKeyChanged()
{
    Settings s;
    s.BarcodeFormat = "ABC####@";
    s.Rotation = 3;
    s.SuffixFormat = "-@";
    s.FirstSuffix = true;
    s.Rename = true;
    s.Database = 2;
    s.WriteCSV = false;
    s.CSVFile = "Müller Belege.csv";
    s.Source = "/srv/Fotos/Flechten-Kästen";
    s.Dest = "/srv/Belege/Ödland";
    s.Mode = 3;
    s.Sidecar = true;
    s.Sciname = true;
    s.LastYWindow = 250;
    s.Code = 0;
    for (std::size_t i = 0; i < s.Fields.size(); ++i)
        s.Fields[i] = i % 3 != 1;
    return s;
}

TEST(SettingsText, EveryKeyChangedReadsBackAsWritten)
{
    const Settings changed = EveryKeyChanged();
    // Parsing over default settings means only the text can produce `changed`. given.all()
    // confirms that the writer emitted every key.
    const SettingsReadResult read = ParseSettings(FormatSettings(changed), Settings{});
    EXPECT_EQ(read.settings, changed);
    EXPECT_TRUE(read.given.all());
    EXPECT_TRUE(read.messages.empty());
}

struct ReaderCase {
    const char* what;
    std::string text;
    // Applied to a copy of the start values, this builds the expected settings, so each case lists
    // only what the text changes.
    std::function<void(Settings&)> expect;  // the changes from the start values
    std::vector<std::string> messages;
};

// Position i is set only by a '1' at index i. Other characters and positions past the string stay
// false, so "1x1" gives true, false, true, false and so on.
std::array<bool, Field::Count> FieldsFrom(const std::string& digits)
{
    std::array<bool, Field::Count> flags{};
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = i < digits.size() && digits[i] == '1';
    return flags;
}

TEST(SettingsText, ReaderCases)
{
    const std::string f26 = "10110011100011110000111110";  // 26 flags
    // Only the first 27 flags are used, so the 28th digit is dropped. The message is still
    // reported.
    const std::string f28 = "1011001110001111000011111011";  // 28 flags, the last one ignored
    // Some cases need care. "Rotation 3" has no colon and takes the next line with it, so Mode
    // stays at its start value. The last line is read without trimming. A last line of 5 bytes is
    // dropped while one of 6 is read.
    const std::vector<ReaderCase> cases = {
        {"empty file", "", [](Settings&) {}, {}},
        {"QWK first line skipped whatever follows", "QWK Rotation: 3\r\nMode: 1\r\n",
         [](Settings& s) { s.Mode = 1; }, {}},
        {"qwk in another case is a key line", "QwK\r\nRotation: 2\r\nMode: 1\r\n",
         [](Settings& s) { s.Mode = 1; }, {}},
        {"lone LF line ends", "Rotation: 2\nMode: 1\nSidecar: 1",
         [](Settings& s) { s.Rotation = 2; s.Mode = 1; s.Sidecar = true; }, {}},
        {"blanks around keys and values", "  Rotation :   2  \r\nCSVFile:  a b.csv \r\n",
         [](Settings& s) { s.Rotation = 2; s.CSVFile = "a b.csv"; }, {}},
        {"choices past the last item take the last", "Rotation: 9\r\nMode: 9\r\nDatabase: 7\r\nCode: 5\r\n",
         [](Settings& s) { s.Rotation = 3; s.Mode = 3; s.Database = 2; s.Code = 1; }, {}},
        {"choices below range take the first", "Rotation: -5\r\nMode: -1\r\nDatabase: -1\r\n",
         [](Settings& s) { s.Rotation = 0; s.Mode = 0; s.Database = 0; }, {}},
        {"a code below range means no code", "Code: 1\r\nCode: -7\r\n", [](Settings& s) { s.Code = -1; }, {}},
        {"a value that is no number gives 0", "Rotation: two\r\nWriteCSV: yes\r\nLastYWindow: 12x\r\n",
         [](Settings& s) { s.Rotation = 0; s.WriteCSV = false; s.LastYWindow = 0; }, {}},
        {"check keys: any number but 0 checks", "Sidecar: 2\r\nSciname: -1\r\nFirstSuffix: 0\r\nRename: 1\r\n",
         [](Settings& s) { s.Sidecar = true; s.Sciname = true; s.Rename = true; }, {}},
        {"LastYWindow taken as it is", "LastYWindow: -40\r\n", [](Settings& s) { s.LastYWindow = -40; }, {}},
        {"keys in another case are ignored", "rotation: 3\r\nMODE: 2\r\nSidecars: 1\r\n", [](Settings&) {}, {}},
        {"a line without a colon swallows the next", "Rotation 3\r\nMode: 2\r\nSidecar: 1\r\n",
         [](Settings& s) { s.Sidecar = true; }, {}},
        {"a key given twice takes its last value", "Mode: 1\r\nSuffixFormat: _@\r\nMode: 2\r\nSuffixFormat: -##\r\n",
         [](Settings& s) { s.Mode = 2; s.SuffixFormat = "-##"; }, {}},
        {"Fields of 27", "Fields: " + std::string(27, '0'), [](Settings& s) { s.Fields.fill(false); }, {}},
        {"Fields of 26: message, last row off", "Fields: " + f26 + "\r\n",
         [f26](Settings& s) { s.Fields = FieldsFrom(f26); }, {FieldsLengthMessage}},
        {"Fields of 28: message, 28th ignored", "Fields: " + f28,
         [f28](Settings& s) { s.Fields = FieldsFrom(f28.substr(0, 27)); }, {FieldsLengthMessage}},
        {"Fields: only '1' selects", "Fields: 1x1" + std::string(24, '1'),
         [](Settings& s) { s.Fields = FieldsFrom("101" + std::string(24, '1')); }, {}},
        {"last line without line end is read untrimmed", "Rotation: 2\r\nCSVFile:  a.csv ",
         [](Settings& s) { s.Rotation = 2; s.CSVFile = "  a.csv "; }, {}},
        {"a last line of 5 bytes is never read", "Rotation: 2\r\nCode:",
         [](Settings& s) { s.Rotation = 2; }, {}},
        {"a last line of 6 bytes is read", "Rotation: 2\r\nCode:1", [](Settings& s) { s.Rotation = 2; s.Code = 1; }, {}},
        {"folders are texts for the window to check", "Source: /no/such/folder\r\nDest: /\r\n",
         [](Settings& s) { s.Source = "/no/such/folder"; s.Dest = "/"; }, {}},
    };
    // The start folders are non-empty so that cases without Source or Dest show those values
    // carried through unchanged.
    Settings start;
    start.Source = "/start/source";
    start.Dest = "/start/dest";
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        Settings expected = start;
        c.expect(expected);
        const SettingsReadResult read = ParseSettings(c.text, start);
        EXPECT_EQ(read.settings, expected);
        EXPECT_EQ(read.messages, c.messages);
    }
}

TEST(SettingsText, ReportsWhichKeysTheFileSet)
{
    // The lower-case "source" is not a key, so only Dest and Mode count, and given holds exactly
    // two entries.
    const SettingsReadResult read = ParseSettings("Dest: /x\r\nsource: /y\r\nMode: 1\r\n", Settings{});
    EXPECT_TRUE(read.has(SettingsKey::Dest));
    EXPECT_TRUE(read.has(SettingsKey::Mode));
    EXPECT_FALSE(read.has(SettingsKey::Source));
    EXPECT_EQ(read.given.count(), 2u);
}

}  // namespace
