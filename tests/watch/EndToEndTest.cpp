// The whole program watching a folder without a screen: a camera drops photos with zint labels
// into the watched folder while the watch loop runs, the operator answers the data-entry window
// and the message boxes, and outside tools check what arrives in the destination folder.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest/QTest>

#include "CameraFixtures.h"
#include "FieldTable.h"
#include "FileSystem.h"
#include "FolderList.h"
#include "ImageView.h"
#include "Globals.h"
#include "Misc.h"
#include "OutputTestSupport.h"
#include "Paths.h"
#include "PhotoLoad.h"
#include "PhotoTestSupport.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "WatchTestSupport.h"

namespace {

using Names = std::vector<std::string>;

// The catalog number exiftool reads from each JPEG's XMP, by file name.
std::map<std::string, std::string> ExiftoolCatalogNumbers(const std::string& folder, const Names& names) {
    std::string command = "exiftool -q -j -G1 -XMP:all";
    for (const auto& name : names) command += " " + ShellQuote(JoinPath(folder, name));
    const ToolRun run = RunTool(command + " 2>/dev/null");
    std::map<std::string, std::string> numbers;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.output));
    for (const QJsonValue& entry : doc.array()) {
        const QJsonObject tags = entry.toObject();
        const std::string file = NameOfPath(tags["SourceFile"].toString().toStdString());
        // exiftool flattens our dwc:Occurrence element into the tag's name.
        if (tags.contains("XMP-dwc:OccurrenceCatalogNumber"))
            numbers[file] = tags["XMP-dwc:OccurrenceCatalogNumber"].toVariant().toString().toStdString();
    }
    return numbers;
}

// The rows Python's csv module reads from the file.
std::vector<Names> PythonCsvRows(const std::string& path) {
    const ToolRun run = RunTool("python3 -c 'import csv,sys\n"
                                "for r in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")): "
                                "print(\"\\t\".join(r))' " + ShellQuote(path));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::vector<Names> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1) {
        Names row;
        const std::string line = run.output.substr(start, end - start);
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            row.push_back(line.substr(from, tab - from));
        row.push_back(line.substr(from));
        rows.push_back(row);
    }
    return rows;
}

// A sidecar as a raw developer leaves it beside the camera's files: a rating of its own.
const char* const RatedSidecar =
    "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"/>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";

// The catalog number a renamed photo's name carries: the name up to its suffix or extension.
std::string NumberInName(const std::string& name) { return name.substr(0, 10); }

}  // namespace

class WatchingEndToEnd : public PhotoWindowTest {
protected:
    void SetUp() override {
        PhotoWindowTest::SetUp();
        Start();
        WriteFileBytes(program.file("Config.txt"), "QWK\r\n");  // the readiness check logs it
        Form1->CodeRadio->setItemIndex(0);                       // Code 39; "Vertical" is the design value
        Form1->SidecarCheckBox->setChecked(true);
        UseFolders(watched.path(), destination.path());
    }

    void UseFolders(const std::string& source, const std::string& target) {
        watchedPath = source;
        destinationPath = target;
        Form1->SourceDirCombo->setDirectory(ToUnicode(source));
        Form1->DestDirCombo->setDirectory(ToUnicode(target));
    }

    // A photo the camera will write, remembered with its pixels for the checks.
    void Shoot(const std::string& name, const std::string& label, bool viaTemporary = false,
               const std::vector<std::pair<std::string, std::string>>& besides = {}, int pauseSteps = 0) {
        const std::string bytes = label.empty() ? UnlabelledPhotoJpeg(++seed) : SpecimenPhotoJpeg(label, ++seed);
        const std::string path = scratch.file(name);
        WriteFileBytes(path, bytes);
        pixels[name] = DjpegPixels(path);
        ASSERT_FALSE(pixels[name].empty());
        camera.shoot({name, bytes, viaTemporary, besides, pauseSteps});
    }

    // Clicks Watch, lets the camera work during the program's pauses and clicks "Stop Watching"
    // once the camera is done and `finished` holds. Fails the test when that never comes.
    void Watch(const std::function<bool()>& finished) {
        int pauses = 0;
        recorder->onSleep = [&](int) {
            camera.step();
            if (++pauses == MaxPauses) ADD_FAILURE() << "watching never finished";
            if (Form1->WatchButton->text() == "Stop Watching" && camera.idle() && (finished() || pauses >= MaxPauses))
                Form1->WatchButton->click();
        };
        Form1->WatchButton->click();
        recorder->onSleep = {};
        EXPECT_EQ(Form1->WatchButton->text(), "Watch");
        EXPECT_FALSE(Form1->ContinueCheckBox->isChecked());
    }
    bool WatchedFolderEmpty() const { return ListFolderFiles(watchedPath).empty(); }

    // The operator at the data-entry window: types the number given for the photo (none: keeps
    // what the scan put there) and presses Continue; `atWindow` runs first when set.
    std::map<std::string, std::string> typed;
    std::function<void()> atWindow;
    std::vector<std::string> windowsShown;
    void OperatorContinues() {
        windowsShown.push_back(CurrentImageName);
        if (atWindow) atWindow();
        const auto number = typed.find(CurrentImageName);
        if (number != typed.end()) {
            EntryOf(Field::CatalogNumber).lineEdit()->selectAll();
            Type(EntryOf(Field::CatalogNumber), QString::fromStdString(number->second));
        }
        PhotoForm->ProcessContinueButton->click();
    }

    // Every renamed JPEG: exiftool reads the number its name carries, and djpeg decodes the
    // pixels the camera's photo had (`from`: new name -> the camera's name).
    void ExpectPhotosWhole(const std::string& folder, const std::map<std::string, std::string>& from) {
        Names jpegs;
        for (const auto& [newName, oldName] : from) jpegs.push_back(newName);
        const auto numbers = ExiftoolCatalogNumbers(folder, jpegs);
        for (const auto& [newName, oldName] : from) {
            SCOPED_TRACE(newName);
            const auto number = numbers.find(newName);
            EXPECT_EQ(number == numbers.end() ? "(none)" : number->second, NumberInName(newName));
            EXPECT_EQ(DjpegPixels(JoinPath(folder, newName)), pixels.at(oldName));
        }
    }

    static constexpr int MaxPauses = 5000;
    TempDir watched, destination, scratch;
    std::string watchedPath, destinationPath;
    Camera camera{watched.path()};
    std::map<std::string, std::string> pixels;  // camera's name -> decoded pixels
    unsigned seed = 0;
};

TEST_F(WatchingEndToEnd, RenameAndMove) {
    if (!HaveTool("exiftool") || !HaveTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
    Form1->WatchModeRadio->setItemIndex(WatchMode::RenameAndMove);
    // A photo of the second specimen that an earlier session left in the destination.
    const std::string earlier = SpecimenPhotoJpeg("QZX0000102", 99);
    WriteFileBytes(destination.file("QZX0000102.JPG"), earlier);
    Shoot("IMG_0001.JPG", "QZX0000101", true, {{"IMG_0001.CR2", "raw 1"}, {"img_0001.xmp", RatedSidecar}});
    Shoot("IMG_0002.JPG", "QZX0000102");
    Shoot("IMG_0003.JPG", "QZX0000101", true);
    Shoot("IMG_0004.JPG", "");  // the label is unreadable: the operator types the number
    typed["IMG_0004.JPG"] = "QZX0000104";
    ModalWatcher window([this] { OperatorContinues(); });

    Watch([this] { return WatchedFolderEmpty(); });

    EXPECT_EQ(windowsShown, Names{"IMG_0004.JPG"});
    EXPECT_EQ(ListFolderFiles(destination.path()),
              (Names{"Images.csv", "QZX0000101.CR2", "QZX0000101.JPG", "QZX0000101.xmp", "QZX0000101_1.JPG",
                     "QZX0000101_1.xmp", "QZX0000102.JPG", "QZX0000102_1.JPG", "QZX0000102_1.xmp", "QZX0000104.JPG",
                     "QZX0000104.xmp"}));
    EXPECT_EQ(AllEntries(watched.path()), Names{});
    ExpectPhotosWhole(destination.path(), {{"QZX0000101.JPG", "IMG_0001.JPG"}, {"QZX0000102_1.JPG", "IMG_0002.JPG"},
                                           {"QZX0000101_1.JPG", "IMG_0003.JPG"}, {"QZX0000104.JPG", "IMG_0004.JPG"}});
    EXPECT_EQ(Sha256(ReadFileBytes(destination.file("QZX0000102.JPG"))), Sha256(earlier));
    EXPECT_EQ(ReadFileBytes(destination.file("QZX0000101.CR2")), "raw 1");
    // The sidecar in other letter case was the photo's own: updated, and moved with it.
    const std::string sidecar = ReadFileBytes(destination.file("QZX0000101.xmp"));
    EXPECT_NE(sidecar.find("QZX0000101"), std::string::npos);
    EXPECT_NE(sidecar.find("xmp:Rating=\"3\""), std::string::npos);

    const std::vector<Names> rows = PythonCsvRows(destination.file("Images.csv"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0][0], "CatalogNumber");
    std::multiset<std::string> numbers;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].size(), rows[0].size());
        numbers.insert(rows[i][0]);
    }
    EXPECT_EQ(numbers, (std::multiset<std::string>{"QZX0000101", "QZX0000102", "QZX0000104"}));
}

// "Uncheck All" in the first photo's window clears IsNewSpecimen; the specimen keeps its row.
TEST_F(WatchingEndToEnd, BySpecimen) {
    if (!HaveTool("exiftool") || !HaveTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
    Form1->WatchModeRadio->setItemIndex(WatchMode::BySpecimen);
    Shoot("IMG_0001.JPG", "QZX0000201", true, {{"IMG_0001.CR2", "raw 1"}});
    Shoot("IMG_0002.JPG", "");
    Shoot("IMG_0003.JPG", "", true, {{"IMG_0003.CR2", "raw 3"}});
    atWindow = [] { PhotoForm->ClearAllButton->click(); };
    ModalWatcher window([this] { OperatorContinues(); });

    Watch([this] { return WatchedFolderEmpty(); });

    EXPECT_EQ(windowsShown, Names{"IMG_0001.JPG"});
    EXPECT_EQ(ListFolderFiles(destination.path()),
              (Names{"Images.csv", "QZX0000201.CR2", "QZX0000201.JPG", "QZX0000201.xmp", "QZX0000201_1.JPG",
                     "QZX0000201_1.xmp", "QZX0000201_2.CR2", "QZX0000201_2.JPG", "QZX0000201_2.xmp"}));
    ExpectPhotosWhole(destination.path(), {{"QZX0000201.JPG", "IMG_0001.JPG"}, {"QZX0000201_1.JPG", "IMG_0002.JPG"},
                                           {"QZX0000201_2.JPG", "IMG_0003.JPG"}});
    const std::vector<Names> rows = PythonCsvRows(destination.file("Images.csv"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "QZX0000201");
}

TEST_F(WatchingEndToEnd, PromptEachImage) {
    if (!HaveTool("exiftool") || !HaveTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
    Form1->WatchModeRadio->setItemIndex(WatchMode::PromptEachImage);
    Shoot("IMG_0001.JPG", "QZX0000301", true);
    Shoot("IMG_0002.JPG", "QZX0000302");
    typed["IMG_0002.JPG"] = "QZX0000399";  // the operator corrects the number read
    ModalWatcher window([this] { OperatorContinues(); });

    Watch([this] { return WatchedFolderEmpty(); });

    EXPECT_EQ(windowsShown, (Names{"IMG_0001.JPG", "IMG_0002.JPG"}));
    EXPECT_EQ(ListFolderFiles(destination.path()),
              (Names{"Images.csv", "QZX0000301.JPG", "QZX0000301.xmp", "QZX0000399.JPG", "QZX0000399.xmp"}));
    ExpectPhotosWhole(destination.path(), {{"QZX0000301.JPG", "IMG_0001.JPG"}, {"QZX0000399.JPG", "IMG_0002.JPG"}});
    const std::vector<Names> rows = PythonCsvRows(destination.file("Images.csv"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], "QZX0000301");
    EXPECT_EQ(rows[2][0], "QZX0000399");
}

// The photos are in the watched folder before watching starts; one pass renames them in place
// and watching ends by itself.
TEST_F(WatchingEndToEnd, RenameOnly) {
    Form1->WatchModeRadio->setItemIndex(WatchMode::RenameOnly);
    Shoot("IMG_0001.JPG", "QZX0000401");
    Shoot("QZX0000402.JPG", "QZX0000402");  // already named after its number
    Shoot("IMG_0003.JPG", "");              // no label: stays as it is
    camera.finish();
    std::map<std::string, std::string> before;
    for (const auto& name : ListFolderFiles(watched.path())) before[name] = Sha256(ReadFileBytes(watched.file(name)));
    recorder->expectOkCancel("JPEG Images found in Source Directory. Program will attempt to process these.", true)
        .expectMessage("1/2 renamed");
    ModalWatcher window([this] { OperatorContinues(); });

    Watch([] { return false; });

    EXPECT_TRUE(windowsShown.empty());
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"IMG_0003.JPG", "QZX0000401.JPG", "QZX0000402.JPG"}));
    // Renamed without XMP: every photo keeps its bytes.
    EXPECT_EQ(Sha256(ReadFileBytes(watched.file("QZX0000401.JPG"))), before["IMG_0001.JPG"]);
    EXPECT_EQ(Sha256(ReadFileBytes(watched.file("QZX0000402.JPG"))), before["QZX0000402.JPG"]);
    EXPECT_EQ(Sha256(ReadFileBytes(watched.file("IMG_0003.JPG"))), before["IMG_0003.JPG"]);
    EXPECT_EQ(ListFolderFiles(destination.path()), Names{"Images.csv"});
}

// The destination on another file system: every move is a copy that is checked before the
// source goes.
TEST_F(WatchingEndToEnd, AcrossFileSystems) {
    if (!HaveTool("exiftool") || !HaveTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
    OtherDiskDir other(watched.path());
    if (!other.available()) GTEST_SKIP() << "no tmpfs on /dev/shm apart from " << watched.path();
    UseFolders(watched.path(), other.path());
    Form1->WatchModeRadio->setItemIndex(WatchMode::RenameAndMove);
    Shoot("IMG_0001.JPG", "QZX0000601", true, {{"IMG_0001.CR2", "raw 1"}});
    Shoot("IMG_0002.JPG", "QZX0000602");
    ModalWatcher window([this] { OperatorContinues(); });

    Watch([this] { return WatchedFolderEmpty(); });

    EXPECT_EQ(AllEntries(other.path()), (Names{"Images.csv", "QZX0000601.CR2", "QZX0000601.JPG", "QZX0000601.xmp",
                                               "QZX0000602.JPG", "QZX0000602.xmp"}));
    EXPECT_EQ(AllEntries(watched.path()), Names{});
    ExpectPhotosWhole(other.path(), {{"QZX0000601.JPG", "IMG_0001.JPG"}, {"QZX0000602.JPG", "IMG_0002.JPG"}});
    EXPECT_EQ(ReadFileBytes(JoinPath(other.path(), "QZX0000601.CR2")), "raw 1");
}

// "Stop Watching" clicked before the tenth scan line of the second of four photos, which has no
// readable label: the scan ends there and hands nothing off, so no window asks for its number;
// it and the photos after it stay untouched.
TEST_F(WatchingEndToEnd, StopWatchingInTheMiddleOfAPass) {
    if (!HaveTool("exiftool") || !HaveTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
    Form1->WatchModeRadio->setItemIndex(WatchMode::RenameAndMove);
    Shoot("IMG_0001.JPG", "QZX0000501");
    Shoot("IMG_0002.JPG", "");
    Shoot("IMG_0003.JPG", "QZX0000503");
    Shoot("IMG_0004.JPG", "QZX0000504");
    camera.finish();
    std::map<std::string, std::string> before;
    for (const auto& name : ListFolderFiles(watched.path())) before[name] = Sha256(ReadFileBytes(watched.file(name)));
    recorder->expectOkCancel("JPEG Images found in Source Directory. Program will attempt to process these.", true);
    ModalWatcher window([this] { OperatorContinues(); });
    int stoppedAt = 0;
    PhotoScanTestHooks::BeforeLine([&](int line) {
        if (line == 10 && CurrentImageName == "IMG_0002.JPG") {
            stoppedAt = line;
            Form1->WatchButton->click();
        }
    });

    Form1->WatchButton->click();
    PhotoScanTestHooks::BeforeLine({});

    EXPECT_EQ(stoppedAt, 10);
    EXPECT_EQ(Form1->WatchButton->text(), "Watch");
    EXPECT_TRUE(windowsShown.empty());
    EXPECT_EQ(LogCount("PhotoForm ShowModal 2"), 0);
    EXPECT_EQ(LogCount("Mark Location: AOSR -- "), 0);
    EXPECT_EQ(AllEntries(watched.path()), (Names{"IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG"}));
    for (const auto& name : {"IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG"})
        EXPECT_EQ(Sha256(ReadFileBytes(watched.file(name))), before[name]) << name;
    EXPECT_EQ(AllEntries(destination.path()), (Names{"Images.csv", "QZX0000501.JPG", "QZX0000501.xmp"}));
    ExpectPhotosWhole(destination.path(), {{"QZX0000501.JPG", "IMG_0001.JPG"}});
}

// A text file named .jpg, an empty .JPG and a photo written under its final name with a long
// pause half-way, among good photos. Every good photo is moved and named after its label; each
// bad file is reported once and stays; the paused photo is moved once whole, without a word; a
// bad file that the camera then replaces by a good photo is taken like a new one.
TEST_F(WatchingEndToEnd, BadFilesAreReportedOnceAndWatchingGoesOn) {
    if (!HaveTool("exiftool") || !HaveTool("djpeg")) GTEST_SKIP() << "exiftool or djpeg missing";
    Form1->WatchModeRadio->setItemIndex(WatchMode::RenameAndMove);
    camera.shoot({"fake.jpg", "x\n", false, {}});
    camera.shoot({"e.JPG", "", false, {}});
    Shoot("IMG_0001.JPG", "QZX0000701");
    Shoot("IMG_0002.JPG", "QZX0000702", true);
    Shoot("IMG_0003.JPG", "QZX0000703", false, {}, 40);  // held open, half written, for 40 pauses
    Shoot("IMG_0004.JPG", "QZX0000704");
    const std::string fakeMessage = "Unable to open image fake.jpg.  Is it a valid image?";
    const std::string emptyMessage = "Error loading file " + watched.file("e.JPG") + ": The file is empty";
    recorder->expectMessage().expectMessage();  // the two reports, in the order the files are met
    const std::size_t shownBefore = recorder->shown.size();
    ModalWatcher window([this] { OperatorContinues(); });
    const std::string replacement = SpecimenPhotoJpeg("QZX0000706", ++seed);
    bool replaced = false;
    int watchingWhenReported = 0;

    Watch([&] {
        if (!replaced && recorder->shown.size() == shownBefore + 2) {
            // Both reported: the window still says "Watching"; the camera writes fake.jpg anew.
            watchingWhenReported = Form1->WatchImage->isVisible() && Form1->ContinueCheckBox->isChecked();
            WriteFileBytes(watched.file("fake.jpg"), replacement);
            pixels["fake.jpg"] = DjpegPixels(watched.file("fake.jpg"));
            replaced = true;
        }
        return replaced && AllEntries(watched.path()) == Names{"e.JPG"};
    });

    std::multiset<std::string> shown;
    for (std::size_t i = shownBefore; i < recorder->shown.size(); ++i) shown.insert(recorder->shown[i].text);
    EXPECT_EQ(shown, (std::multiset<std::string>{emptyMessage, fakeMessage}));
    EXPECT_EQ(watchingWhenReported, 1);
    EXPECT_TRUE(windowsShown.empty());
    EXPECT_EQ(AllEntries(watched.path()), Names{"e.JPG"});
    EXPECT_EQ(ReadFileBytes(watched.file("e.JPG")), "");
    EXPECT_EQ(AllEntries(destination.path()),
              (Names{"Images.csv", "QZX0000701.JPG", "QZX0000701.xmp", "QZX0000702.JPG", "QZX0000702.xmp",
                     "QZX0000703.JPG", "QZX0000703.xmp", "QZX0000704.JPG", "QZX0000704.xmp", "QZX0000706.jpg",
                     "QZX0000706.xmp"}));
    ExpectPhotosWhole(destination.path(), {{"QZX0000701.JPG", "IMG_0001.JPG"}, {"QZX0000702.JPG", "IMG_0002.JPG"},
                                           {"QZX0000703.JPG", "IMG_0003.JPG"}, {"QZX0000704.JPG", "IMG_0004.JPG"},
                                           {"QZX0000706.jpg", "fake.jpg"}});
    // The reports are logged once each, with the file and the reason; the paused photo was met
    // half written and left for later.
    EXPECT_EQ(LogCount("Mark Location: " + emptyMessage), 1);
    EXPECT_EQ(LogCount("fake.jpg: Unable to open image."), 1);
    EXPECT_EQ(LogCount("fake.jpg: Not a JPEG file: starts with 0x78 0x0a"), 1);
    EXPECT_GE(LogCount("IMG_0003.JPG: still being written, left for a later pass"), 1);
}

// However watching ends, the main window is left as "Stop Watching" leaves it: caption "Watch",
// the sign hidden, the menus and the mode choice enabled, the run flag off.
TEST_F(WatchingEndToEnd, EveryWayWatchingEndsLeavesTheIdleLook) {
    const std::string jpegQuestion = "JPEG Images found in Source Directory. Program will attempt to process these.";
    struct Case {
        const char* way;
        int mode;
        const char* label;  // of the one photo in the watched folder; nullptr: none
        std::function<void(RecordingUi&)> expect;
        std::function<void(int ms)> atPause;  // the operator or the world, at the program's pauses
        std::function<void()> atWindow;
    };
    std::string destinationNow;
    const Case cases[] = {
        {"Stop Watching", WatchMode::RenameAndMove, nullptr, {}, [](int) { Form1->WatchButton->click(); }, {}},
        {"Cancel at the question", WatchMode::RenameAndMove, "QZX0000801",
         [&](RecordingUi& ui) { ui.expectOkCancel(jpegQuestion, false); }, {}, {}},
        {"Abort in the data-entry window", WatchMode::RenameAndMove, "",
         [&](RecordingUi& ui) { ui.expectOkCancel(jpegQuestion, true); }, {}, [] { PhotoForm->AbortButton->click(); }},
        {"the end of Rename Only's pass", WatchMode::RenameOnly, "QZX0000802",
         [&](RecordingUi& ui) { ui.expectOkCancel(jpegQuestion, true).expectMessage("1/1 renamed"); }, {}, {}},
        {"a refused catalog number", WatchMode::RenameAndMove, "QZX/000803",
         [&](RecordingUi& ui) {
             ui.expectOkCancel(jpegQuestion, true)
                 .expectMessage("Catalog number \"QZX/000803\" holds \"/\": IMG_0001.JPG stays in the watched folder");
         },
         {}, {}},
        // The destination turns read-only once watching runs: every try of the move fails.
        {"a failed move", WatchMode::RenameAndMove, "QZX0000804",
         [&](RecordingUi& ui) { ui.expectOkCancel(jpegQuestion, true).expectMessage().expectMessage(); },
         [&](int ms) {
             if (ms == 100) ::chmod(destinationNow.c_str(), 0555);
         },
         {}},
    };
    const PermissionBitsHold permissionBitsHold;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        TempDir from, to;
        destinationNow = to.path();
        UseFolders(from.path(), to.path());
        Form1->WatchModeRadio->setItemIndex(c.mode);
        // A number with "/" comes on a Code 128 label: Code 39 has no such character.
        const bool slash = c.label != nullptr && std::string(c.label).find('/') != std::string::npos;
        Form1->FormatEdit->setText(slash ? "QZX/######" : "QZX0######");
        Form1->CodeRadio->setItemIndex(slash ? 1 : 0);
        if (c.label != nullptr) {
            const std::string bytes = slash     ? Code128PhotoJpeg(c.label, ++seed)
                                      : *c.label ? SpecimenPhotoJpeg(c.label, ++seed)
                                                 : UnlabelledPhotoJpeg(++seed);
            WriteSettledFile(from.file("IMG_0001.JPG"), bytes);
        }
        if (c.expect) c.expect(*recorder);
        ModalWatcher window([&] {
            if (c.atWindow) c.atWindow();
        });
        int pauses = 0;
        recorder->onSleep = [&](int ms) {
            if (++pauses == MaxPauses) {
                ADD_FAILURE() << "watching never ended";
                Form1->WatchButton->click();
            }
            if (c.atPause && Form1->WatchButton->text() == "Stop Watching") c.atPause(ms);
        };

        Form1->WatchButton->click();
        recorder->onSleep = {};
        ::chmod(to.path().c_str(), 0755);

        EXPECT_EQ(Form1->WatchButton->text(), "Watch");
        EXPECT_FALSE(Form1->WatchImage->isVisible());
        EXPECT_TRUE(Form1->WatchModeRadio->isEnabled());
        for (QMenu* menu : {Form1->File1, Form1->UpdateDatabase1, Form1->View1, Form1->Help1})
            EXPECT_TRUE(menu->menuAction()->isEnabled()) << menu->title().toStdString();
        EXPECT_FALSE(Form1->ContinueCheckBox->isChecked());
        EXPECT_TRUE(recorder->allExpectedShown());
        EXPECT_FALSE(recorder->unexpectedBoxes());
    }
}
