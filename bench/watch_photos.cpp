// The whole road of a photo in "Rename and Move" (list, load, scan, XMP, CSV row, move) against
// the bare grey decode of the same photos, measured in one run.
//
//   watch_photos [--rounds N] [--truth truth.tsv] photo.jpg...
//
// The program's windows are built offscreen on a temporary program folder. Each round copies
// the photos into a fresh watched folder (as a camera that finished them a minute ago) and runs
// one watching pass over them for each code type and orientation, as an operator sets them for
// a batch: the photos are grouped by the code and orient columns of truth.tsv (default: the
// photos' folder's truth.tsv; without one, all as Code 39, vertical). A photo whose label is not
// read opens the data-entry window, where the bench types a number at once.
// The program's pauses stay in: they are real sleeps, summed apart, with the scan's 100 ms pause
// before it reads lines shown on its own line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include "BenchTiming.h"
#include "EditFields.h"
#include "EmptyDatabase.h"
#include "FieldTable.h"
#include "FolderList.h"
#include "Globals.h"
#include "Guarded.h"
#include "GreyJpegLoader.h"
#include "ProcessPhoto.h"
#include "ProgramWatchingHost.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "Ui.h"
#include "Wait.h"
#include "WatchPasses.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "watch_photos: %s\n", what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// The operator of a bench: OK and Yes to every question, messages to stderr, the program's
// pauses slept for real and added up by their length.
class BenchUi : public Ui {
public:
    void showMessage(const std::string& text) override { std::fprintf(stderr, "[message] %s\n", text.c_str()); }
    bool askOkCancel(const std::string&) override { return true; }
    bool askYesNo(const std::string&, const std::string&) override { return true; }
    void showError(const std::string& text) override { Fail("error box: " + text); }
    void processEvents() override { QCoreApplication::processEvents(); }
    void sleepMs(int ms) override
    {
        const auto start = std::chrono::steady_clock::now();
        if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
        slept[ms] += MsSince(start);
        ++count[ms];
    }
    [[noreturn]] void terminate(int code) override { Fail("terminated with " + std::to_string(code)); }

    std::map<int, double> slept;  // pause length -> ms spent
    std::map<int, int> count;
};

// Types a number into field 0 and presses Continue whenever the data-entry window shows.
class BenchOperator : public QObject {
public:
    BenchOperator() { PhotoForm->installEventFilter(this); }
    int windows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == PhotoForm && event->type() == QEvent::Show && PhotoForm->isModal()) {
            ++windows;
            QTimer::singleShot(0, PhotoForm, guarded([this] {
                SetFieldText(Field::CatalogNumber, "QZX99" + std::to_string(10000 + windows));
                PhotoForm->ProcessContinueButton->click();
            }));
        }
        return QObject::eventFilter(watched, event);
    }
};

// The program's host, with the time spent loading and scanning (the hand-off and any window
// included) measured apart from the rest of the road.
class TimedHost : public ProgramWatchingHost {
public:
    PhotoOutcome loadAndScanPhoto(const AnsiString& name) override
    {
        const auto start = std::chrono::steady_clock::now();
        const PhotoOutcome outcome = ProgramWatchingHost::loadAndScanPhoto(name);
        loadAndScan += MsSince(start);
        return outcome;
    }
    double loadAndScan = 0;
};

fs::path TemporaryFolder()
{
    char pattern[] = "/tmp/quenwick-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Fail("cannot create a temporary folder");
    return pattern;
}

// The settings a batch is scanned with: code type (0 Code 39, 1 Code 128) and orientation
// (0 Horizontal, 1 Vertical).
struct Batch {
    int code = 0;
    int orientation = 1;
    bool operator<(const Batch& other) const
    {
        return code != other.code ? code < other.code : orientation < other.orientation;
    }
};

// Each photo's batch by file name, from truth.tsv's code and orient columns.
std::map<std::string, Batch> ReadBatches(const fs::path& truth)
{
    std::map<std::string, Batch> batches;
    std::ifstream in(truth);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string file, expected, code, orient;
        std::getline(fields, file, '\t');
        std::getline(fields, expected, '\t');
        std::getline(fields, code, '\t');
        std::getline(fields, orient, '\t');
        batches[file] = {code == "128" ? 1 : 0, orient == "h" ? 0 : 1};
    }
    return batches;
}

void CopySettled(const fs::path& from, const fs::path& to)
{
    fs::copy_file(from, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const timespec past{std::time(nullptr) - 60, 0};
    const timespec times[2] = {past, past};
    ::utimensat(AT_FDCWD, to.c_str(), times, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    int rounds = 3;
    fs::path truth;
    while (args.size() >= 2 && (args[0] == "--rounds" || args[0] == "--truth")) {
        if (args[0] == "--rounds") rounds = std::max(1, std::atoi(args[1].c_str()));
        else truth = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.empty()) Fail("usage: watch_photos [--rounds N] [--truth truth.tsv] photo.jpg...");
    if (truth.empty()) truth = fs::path(args[0]).parent_path() / "truth.tsv";
    const std::map<std::string, Batch> batches = ReadBatches(truth);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchUi benchUi;
    setUi(&benchUi);
    const fs::path program = TemporaryFolder();
    std::string error;
    if (CreateEmptyDatabase((program / "Quenwick.db").string(), error) != EmptyDatabaseResult::Created) Fail(error);
    new TForm1(program.string() + "/");
    new TWaitForm(Form1);
    new TFieldForm(Form1);
    new TPhotoForm(Form1);
    BenchOperator benchOperator;
    Form1->WatchModeRadio->setItemIndex(0);  // Rename and Move
    Form1->WriteCSVCheckBox->setChecked(true);
    Form1->SidecarCheckBox->setChecked(false);
    const fs::path destination = TemporaryFolder();
    Form1->DestDirCombo->setDirectory(QString::fromStdString(destination.string()));

    std::map<Batch, std::vector<fs::path>> groups;
    for (const std::string& photo : args) {
        const auto batch = batches.find(fs::path(photo).filename().string());
        groups[batch == batches.end() ? Batch{} : batch->second].push_back(fs::absolute(photo));
    }

    TimedHost host;
    std::vector<double> bare, road, pauses, scanPauses, loading;
    int photos = 0;
    // The peer decodes into one picture kept from photo to photo, as the program does: fresh
    // memory for every decode would add its page faults to the peer's time alone.
    GreyBitmap grey;
    for (int round = 0; round < rounds; ++round) {
        // The bare decode of every photo (from the page cache after the first round's copy).
        for (const auto& [batch, files] : groups)
            for (const fs::path& file : files) {
                const auto start = std::chrono::steady_clock::now();
                if (!LoadGreyJpeg(file.string(), grey).clean()) Fail("cannot decode " + file.string());
                bare.push_back(MsSince(start));
            }
        for (const auto& [batch, files] : groups) {
            const fs::path watched = TemporaryFolder();
            for (const fs::path& file : files) CopySettled(file, watched / file.filename());
            Form1->SourceDirCombo->setDirectory(QString::fromStdString(watched.string()));
            Form1->CodeRadio->setItemIndex(batch.code);
            Form1->RotationRadio->setItemIndex(batch.orientation);
            Form1->ContinueCheckBox->setChecked(true);
            Form1->AbortCheckBox->setChecked(false);
            benchUi.slept.clear();
            benchUi.count.clear();
            host.loadAndScan = 0;

            const auto start = std::chrono::steady_clock::now();
            UnreadablePhotos unreadable;
            RunWatchPass(host, unreadable);
            const double total = MsSince(start);

            if (!fs::is_empty(watched)) Fail("photos were left in " + watched.string());
            fs::remove(watched);
            double slept = 0;
            for (const auto& [ms, spent] : benchUi.slept) slept += spent;
            const double perPhoto = 1.0 / static_cast<double>(files.size());
            road.push_back(total * perPhoto);
            pauses.push_back(slept * perPhoto);
            scanPauses.push_back(benchUi.slept[100] * perPhoto);
            loading.push_back(host.loadAndScan * perPhoto);
            if (round == 0) photos += static_cast<int>(files.size());
            std::printf("round %d, Code %s %s: %zu photos, %.1f ms each, pauses %.1f ms each (%d of 100 ms, %d of 10 ms)\n",
                        round + 1, batch.code == 0 ? "39" : "128", batch.orientation == 0 ? "horizontal" : "vertical",
                        files.size(), total * perPhoto, slept * perPhoto, benchUi.count[100], benchUi.count[10]);
            std::fflush(stdout);
        }
    }
    const double b = Median(bare), r = Median(road), p = Median(pauses), s = Median(scanPauses),
                 l = Median(loading);
    std::printf("\n%d photos, %d rounds; medians per photo:\n", photos, rounds);
    std::printf("  bare grey decode          %7.1f ms   %6.2f photos/s\n", b, 1000 / b);
    std::printf("  whole road                %7.1f ms   %6.2f photos/s\n", r, 1000 / r);
    std::printf("    load, scan and hand-off %7.1f ms (the scan's 100 ms pause inside)\n", l);
    std::printf("    XMP, CSV row and moves  %7.1f ms (their 10 ms pauses inside)\n", r - l);
    std::printf("    the scan's 100 ms pause %7.1f ms\n", s);
    std::printf("    all the program's pauses%7.1f ms\n", p);
    std::printf("  road without the scan pause %5.1f ms\n", r - s);
    std::printf("ratio road / bare decode: %.2f; the scan pause aside: %.2f; all pauses aside: %.2f\n", r / b,
                (r - s) / b, (r - p) / b);
    std::printf("data-entry windows answered: %d\n", benchOperator.windows);
    std::fflush(stdout);
    fs::remove_all(destination);
    fs::remove_all(program);
    std::_Exit(0);  // the windows need no orderly end
}
