// The scientific-name look-up that runs at every keystroke, against a bare SELECT.
//
//   lookup_names [rows] [samples]
//
// Fills a temporary database made by the empty-database tool with `rows` (default 426000)
// names of the portal's shape ("Genus epithet Author"), then times LookupNames (the data-entry
// window's look-up: query, "&amp;" replacement, pick list) for prefixes of 1 to 6 letters of
// `samples` (default 60) names of the table, against a bare "SELECT Name ... LIKE ? LIMIT 25"
// with the same prefix on its own connection. The same table is timed twice: once without
// the name index (as databases made before it had) and once with it. Prints medians in ms
// and the ratio ours / bare for each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include <QApplication>
#include <QListWidget>
#include <sqlite3.h>
#include "BenchTiming.h"
#include "EmptyDatabase.h"
#include "FieldTable.h"
#include "Globals.h"
#include "ProcessPhoto.h"
#include "Renamer.h"

namespace {

// Prints the reason on standard error and ends the run with status 1, so any setup failure or
// disagreement stops the run before a timing line is printed.
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "lookup_names: %s\n", what.c_str());
    std::exit(1);
}

// Runs a statement whose rows are not needed; on failure, SQLite's own message is reported, or the
// statement text when no message is given.
void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) Fail(error ? error : sql);
}

// Joins count two- or three-letter pieces from the caller's generator, so the text depends only on
// its state; a count of 3 gives six to nine letters.
std::string Syllables(std::mt19937& random, int count)
{
    static const char* const parts[] = {"ab", "ac", "al", "an", "ar", "ba", "ca", "ce", "ci", "co", "da", "de",
                                        "di", "el", "en", "er", "fa", "ga", "gi", "ha", "in", "la", "le", "li",
                                        "lo", "ma", "me", "mi", "na", "ne", "ni", "no", "or", "pa", "pe", "pi",
                                        "po", "ra", "re", "ri", "ro", "sa", "se", "si", "ta", "te", "ti", "to",
                                        "tri", "um", "us", "va", "ve", "vi", "xa", "ya", "za", "zo"};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(parts)) - 1);
    std::string text;
    for (int i = 0; i < count; ++i) text += parts[pick(random)];
    return text;
}

// Names as the portal sends them: about 30000 genera with a dozen or so species each.
std::vector<std::string> MakeNames(int rows)
{
    // A fixed seed makes the same names on every run, so timings of different runs cover the same
    // table.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> length(2, 4);
    std::vector<std::string> genera(30000);
    for (std::string& genus : genera) {
        genus = Syllables(random, length(random));
        // Shifts the first letter from the lowercase to the uppercase range; every piece starts
        // with a lowercase letter, so this always gives a capital.
        genus[0] = static_cast<char>(genus[0] - 'a' + 'A');
    }
    static const char* const authors[] = {"L.", "Michx.", "(L.) Scop.", "Nutt.", "A. Gray", "Engelm.",
                                          "Douglas ex C. Lawson", "(Mirb.) Franco", "Torr. & A. Gray"};
    std::uniform_int_distribution<std::size_t> genus(0, genera.size() - 1);
    std::uniform_int_distribution<std::size_t> author(0, std::size(authors) - 1);
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(rows));
    // Genera are drawn uniformly, so 426000 rows give about 14 names a genus, and short prefixes
    // match many rows.
    for (int i = 0; i < rows; ++i)
        names.push_back(genera[genus(random)] + " " + Syllables(random, length(random)) + " " + authors[author(random)]);
    return names;
}

void FillNames(const std::string& path, const std::vector<std::string>& names)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) Fail("cannot open " + path);
    // All inserts share one transaction, so SQLite does not commit each row on its own.
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO VascSciName (Name) VALUES (?)", -1, &insert, nullptr);
    for (const std::string& name : names) {
        // SQLITE_STATIC holds because name outlives the step that reads it, and the binding is
        // replaced before the next step.
        sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) Fail(sqlite3_errmsg(db));
        // Reset lets the same prepared insert run again with the next binding.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}



// The peer: the statement alone, prepared, bound, read to its end and finalised each time.
int BareSelect(sqlite3* db, const std::string& prefix)
{
    sqlite3_stmt* statement = nullptr;
    // The statement is prepared anew on each call, so preparation counts in the peer's time.
    sqlite3_prepare_v2(db, "SELECT Name FROM VascSciName WHERE Name LIKE ? LIMIT 25", -1, &statement, nullptr);
    const std::string pattern = prefix + "%";
    // SQLITE_TRANSIENT makes SQLite copy the pattern; a prefix "Ca" becomes "Ca%", which matches
    // names that start with those letters in either ASCII case under SQLite's default LIKE.
    sqlite3_bind_text(statement, 1, pattern.data(), static_cast<int>(pattern.size()), SQLITE_TRANSIENT);
    int rows = 0;
    // Each row's text is fetched, so the peer reads every name, not only steps over it; LIMIT 25
    // caps the count.
    while (sqlite3_step(statement) == SQLITE_ROW) {
        (void)sqlite3_column_text(statement, 0);
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

// Median milliseconds for one prefix length: ours for LookupNames, bare for the peer SELECT.
struct Timing {
    double ours = 0, bare = 0;
};

std::vector<Timing> TimePrefixes(const std::string& path, const std::vector<std::string>& samples)
{
    Form1->SQLConnection1.Close();
    // The program's connection is reopened on the file under test, so LookupNames and the bare
    // connection below query the same table.
    Form1->SQLConnection1.Open(path);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Fail("cannot open " + path);
    // The prefix is typed into the scientific-name entry box before each call, as a keystroke
    // would leave it.
    EntryBox& box = EntryOf(Field::ScientificName);
    std::vector<Timing> medians;
    // Prefixes of 1 to 6 letters; a name shorter than that is taken whole by substr.
    for (std::size_t letters = 1; letters <= 6; ++letters) {
        std::vector<double> ours, bare;
        for (const std::string& name : samples) {
            const std::string prefix = name.substr(0, letters);
            box.setText(QString::fromStdString(prefix));
            auto start = std::chrono::steady_clock::now();
            LookupNames(Field::ScientificName);
            ours.push_back(MsSince(start));
            start = std::chrono::steady_clock::now();
            const int rows = BareSelect(db, prefix);
            bare.push_back(MsSince(start));
            // Both sides must find the same number of rows; a pick list count that differs stops
            // the run, so no ratio compares unequal work.
            if (rows != PhotoForm->MultiListBox->count()) Fail("the look-up and the bare SELECT disagree");
        }
        // One pair of medians per prefix length, so medians ends with six entries.
        medians.push_back({Median(ours), Median(bare)});
    }
    sqlite3_close(db);
    return medians;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, which the check below rejects along with
    // negatives.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 426000;
    const int sampleCount = argc > 2 ? std::atoi(argv[2]) : 60;
    if (rows <= 0 || sampleCount <= 0) Fail("usage: lookup_names [rows] [samples]");
    // Chooses the offscreen platform unless the caller set one, so the windows are built without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    char pattern[] = "/tmp/quenwick-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Fail("cannot create a temporary folder");
    const std::filesystem::path folder = pattern;
    const std::string indexed = (folder / "Quenwick.db").string();
    const std::string plain = (folder / "WithoutIndex.db").string();
    std::string error;
    if (CreateEmptyDatabase(indexed, error) != EmptyDatabaseResult::Created) Fail(error);
    if (CreateEmptyDatabase(plain, error) != EmptyDatabaseResult::Created) Fail(error);
    sqlite3* db = nullptr;
    sqlite3_open_v2(plain.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // Dropping the name index from one copy lets the same rows be timed without it and with it.
    Exec(db, "DROP INDEX VascSciNameByName");
    sqlite3_close(db);

    const std::vector<std::string> names = MakeNames(rows);
    FillNames(indexed, names);
    // Both files get the same names, so the index is the only difference between them.
    FillNames(plain, names);
    std::vector<std::string> samples;
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, names.size() - 1);
    // Samples use their own fixed seed and may repeat; rows > 0 keeps pick's range valid.
    for (int i = 0; i < sampleCount; ++i) samples.push_back(names[pick(random)]);

    // Both windows must exist before TimePrefixes, which uses Form1's connection and PhotoForm's
    // pick list; they are never deleted.
    new TForm1(folder.string() + "/");
    new TPhotoForm(Form1);
    // The table without the index is timed first, then the indexed one, with the same samples.
    const std::vector<Timing> before = TimePrefixes(plain, samples);
    const std::vector<Timing> after = TimePrefixes(indexed, samples);

    std::printf("lookup_names: %d names, %d typed names, median ms per look-up\n", rows, sampleCount);
    std::printf("letters  without index: LookupNames  bare  ratio    with index: LookupNames  bare  ratio\n");
    // Row i is prefix length i + 1; a ratio above 1 means the look-up costs more than the bare
    // SELECT.
    for (std::size_t i = 0; i < before.size(); ++i)
        std::printf("%7zu  %22.3f %6.3f %6.2f  %24.3f %6.3f %6.2f\n", i + 1, before[i].ours, before[i].bare,
                    before[i].ours / before[i].bare, after[i].ours, after[i].bare, after[i].ours / after[i].bare);
    std::fflush(stdout);

    std::error_code ignored;
    // The error_code overload reports a failed removal instead of throwing, so the exit below is
    // still reached.
    std::filesystem::remove_all(folder, ignored);
    // std::_Exit skips destructors and exit handlers, so the forms and the QApplication are never
    // torn down.
    std::_Exit(0);  // the windows need no orderly end
}
