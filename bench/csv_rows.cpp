// WriteCsvRecord on CSV files of growing size against a bare read and safe replace of the same
// file, measured in one run; the ratio shows whether the writer stays linear.
//
//   csv_rows [rows...]      (default: 1000 10000 50000 100000 200000)
//
// One tab-separated line per size: rows, bytes, then the median milliseconds of the peer (read
// the file, replace it whole), of a new specimen's row appended, and of an existing row written
// again (unchanged values, so no prompt: it moves to the end), each with its ratio to the peer.
// Then a file as a spreadsheet saves it (no quotes) of 200,000 rows, whole and with 4,000 records
// another program damaged (a stray quote in one cell, a quote opened in a later cell that never
// closes): a new specimen's row written into each, and the ratio of the damaged to the whole.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "OutputHost.h"
#include "Paths.h"
#include "SafeReplace.h"
#include "WriteCsvRecord.h"

namespace {

// The windows as plain values: entry boxes and settings, no prompts expected.
class BenchHost : public OutputHost {
public:
    std::string folder;
    std::vector<std::string> entries = std::vector<std::string>(Field::Count);

    std::string watchedFolder() const override { return folder; }
    std::string destinationFolder() const override { return folder; }
    std::string csvFileName() const override { return "Images.csv"; }
    bool includeSciname() const override { return false; }
    bool createSidecar() const override { return false; }
    int databaseChoice() const override { return 1; }
    std::string entryText(int field) const override { return entries.at(field); }
    void collectFieldsFromPhotoForm() override {
        for (int i = 0; i < Field::Count; ++i) FieldTable[i].Value = entries[i];
    }
    void setFieldText(int field, const std::string& text) override { entries.at(field) = text; }
    std::string extractSciName(const std::string&) const override { return {}; }
    void hidePickList() override {}
};

constexpr int Selected[] = {0, 2, 3, 4, 5, 9, 10, 12};

// About 90 bytes a row, as a collection's file holds them.
void Specimen(BenchHost& host, long n) {
    host.entries.assign(Field::Count, "");
    char catalog[32];
    std::snprintf(catalog, sizeof catalog, "QZX%07ld", n);
    host.entries[0] = catalog;
    host.entries[2] = "Smith, J.";
    host.entries[3] = std::to_string(n % 9000);
    host.entries[4] = "2019-06-14";
    host.entries[5] = "Usnea florida";
    host.entries[9] = "Peru";
    host.entries[10] = "Cusco";
    host.entries[12] = "3 km N of the bridge";
}

std::string RowFor(BenchHost& host, long n) {
    Specimen(host, n);
    host.collectFieldsFromPhotoForm();
    return BuildCsvRow(host) + "\r\n";
}

// The same specimen as a spreadsheet saves it, quotes only where a cell needs them; a damaged
// record holds a stray quote in one cell and opens another that never closes.
std::string SpreadsheetRowFor(long n, bool damaged) {
    char catalog[32];
    std::snprintf(catalog, sizeof catalog, "QZX%07ld", n);
    const std::string number = damaged ? "5\" high" : std::to_string(n % 9000);
    const std::string locality = damaged ? "\"3 km N of the bridge" : "3 km N of the bridge";
    return std::string(catalog) + ",Smith J.," + number + ",2019-06-14,Usnea florida,Peru,Cusco," + locality + "\r\n";
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename F>
double TimeMs(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<long> sizes = {1000, 10000, 50000, 100000, 200000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i) sizes.push_back(std::atol(argv[i]));
    }
    std::string base = std::filesystem::temp_directory_path() / "quenwick-csv-rows-XXXXXX";
    if (!::mkdtemp(base.data())) return 1;
    ProgramFolder = base + "/";
    BuildFieldTable();
    for (FieldRecord& r : FieldTable) r.Selected = false;
    for (int f : Selected) FieldTable[f].Selected = true;

    BenchHost host;
    host.folder = base;
    const std::string path = JoinPath(base, "Images.csv");
    std::printf("rows\tbytes\tpeer_ms\tnew_row_ms\tratio\tsame_row_ms\tratio\n");
    for (const long rows : sizes) {
        std::string content = BuildCsvHeader(host) + "\r\n";
        for (long n = 0; n < rows; ++n) content += RowFor(host, n);
        ReplaceFileContents(path, content);

        const int repeats = rows <= 10000 ? 21 : rows <= 100000 ? 9 : 5;
        std::vector<double> peer, added, again;
        long next = rows;
        for (int r = 0; r < repeats; ++r) {
            peer.push_back(TimeMs([&] {
                std::string bytes;
                ReadTextFileBytes(path, bytes);
                ReplaceFileContents(path, bytes);
            }));
            Specimen(host, next++);
            added.push_back(TimeMs([&] { WriteCsvRecord(host); }));
            Specimen(host, rows / 2 + r);  // a row from the middle of the file
            again.push_back(TimeMs([&] { WriteCsvRecord(host); }));
        }
        const double p = Median(peer), a = Median(added), s = Median(again);
        std::printf("%ld\t%zu\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\n", rows, content.size(), p, a, a / p, s, s / p);
        std::fflush(stdout);
    }

    // The two files take turns, so that a slower spell of the machine weighs on both alike.
    constexpr long SpreadsheetRows = 200000, DamagedRecords = 4000;
    std::string whole = BuildCsvHeader(host) + "\r\n", damaged = whole;
    for (long n = 0; n < SpreadsheetRows; ++n) {
        whole += SpreadsheetRowFor(n, false);
        damaged += SpreadsheetRowFor(n, n % (SpreadsheetRows / DamagedRecords) == 7);
    }
    std::vector<double> wholeMs, damagedMs;
    for (int r = 0; r < 9; ++r) {
        for (auto [content, times] : {std::pair{&whole, &wholeMs}, std::pair{&damaged, &damagedMs}}) {
            ReplaceFileContents(path, *content);
            Specimen(host, SpreadsheetRows + r);
            times->push_back(TimeMs([&] { WriteCsvRecord(host); }));
        }
    }
    const double w = Median(wholeMs), d = Median(damagedMs);
    std::printf("\nspreadsheet rows\tdamaged\twhole_ms\tdamaged_ms\tratio\n");
    std::printf("%ld\t%ld\t%.2f\t%.2f\t%.2f\n", SpreadsheetRows, DamagedRecords, w, d, d / w);
    std::filesystem::remove_all(base);
    return 0;
}
