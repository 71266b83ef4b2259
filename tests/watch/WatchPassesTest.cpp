// The four watching passes over a folder of photos, with the windows stood in for: which
// photos each takes, what it shows, what the operator's answers do, and how a pass ends.
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "FakeWatchingHost.h"
#include "FieldTable.h"
#include "FileSystem.h"
#include "Globals.h"
#include "RecordingUi.h"
#include "WatchPasses.h"
#include "WatchTestSupport.h"

using Names = std::vector<std::string>;

class WatchPasses : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFieldTable();
        RenameList.clear();
        ProcessedCount = 0;
        IsNewSpecimen = true;
        IsProcessing = false;
    }
    void TearDown() override { RenameList.clear(); }
    // Photos as a finished camera leaves them, each with its own bytes.
    void Photos(const Names& names) {
        int width = 40;
        for (const auto& name : names) WriteSettledFile(watched.file(name), MakeJpeg({true, false, width++, 24}));
    }
    // Data rows of the CSV file (the header left out).
    Names CsvRows() {
        if (!Exists(destination.file("Images.csv"))) return {};
        const std::string csv = ReadFileBytes(destination.file("Images.csv"));
        Names rows;
        for (std::size_t at = csv.find("\r\n") + 2; at < csv.size(); at = csv.find("\r\n", at) + 2)
            rows.push_back(csv.substr(at, csv.find(',', at) - at));
        return rows;
    }

    TempProgramFolder program;
    TempDir watched, destination;
    ScopedRecordingUi ui;
    FakeWatchingHost host{watched.path(), destination.path()};
    UnreadablePhotos unreadable;
};

TEST_F(WatchPasses, RenameAndMoveScansEveryPhotoAndAsksOnlyWithoutBarcode) {
    Photos({"IMG_0001.jpg", "IMG_0002.JPG", "IMG_0003.jpg"});
    WriteSettledFile(watched.file("notes.txt"), "not a photo");
    host.labels = {{"IMG_0001.jpg", "QZX0000001"}, {"IMG_0003.jpg", "QZX0000001"}};
    host.atWindow = [&](const std::string&) { host.typeNumberAndContinue("QZX0000002"); };

    RunWatchPass(host, unreadable);

    EXPECT_EQ(ListFolderFiles(destination.path()),
              (Names{"Images.csv", "QZX0000001.jpg", "QZX0000001_1.jpg", "QZX0000002.JPG"}));
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"notes.txt"}));
    EXPECT_EQ(CsvRows(), (Names{"\"QZX0000002\"", "\"QZX0000001\""}));  // one row per specimen, the latest last
    EXPECT_EQ(host.calls, (Names{"wait Searching for barcode...|", "load IMG_0001.jpg", "wait |Processed 1",
                                 "wait Searching for barcode...|", "load IMG_0002.JPG", "window IMG_0002.JPG",
                                 "wait |Processed 2", "wait Searching for barcode...|", "load IMG_0003.jpg",
                                 "wait |Processed 3", "hideWorkForms", "closeWait"}));
    EXPECT_EQ(ProcessedCount, 3);
    EXPECT_FALSE(IsProcessing);
    EXPECT_TRUE(host.running);
}

TEST_F(WatchPasses, AbortInTheWindowEndsThePassAndWatching) {
    Photos({"IMG_0001.jpg", "IMG_0002.jpg"});
    host.atWindow = [&](const std::string&) { host.pressAbort(); };

    RunWatchPass(host, unreadable);

    EXPECT_EQ(host.calls, (Names{"wait Searching for barcode...|", "load IMG_0001.jpg", "window IMG_0001.jpg",
                                 "stopWatching", "wait |Processed 1", "hideWorkForms", "closeWait"}));
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"IMG_0001.jpg", "IMG_0002.jpg"}));
    EXPECT_FALSE(host.running);
}

TEST_F(WatchPasses, PromptEachImageSkipsCameraTemporariesAndCountsAfterRenaming) {
    host.mode = WatchMode::PromptEachImage;
    Photos({"camtmp01.jpg", "CAMTMP02.jpg", "IMG_0003.jpg"});
    host.labels = {{"CAMTMP02.jpg", "QZX0000002"}, {"IMG_0003.jpg", "QZX0000003"}};
    host.atWindow = [&](const std::string& photo) {
        EXPECT_TRUE(IsProcessing);
        host.typeNumberAndContinue(host.labels[photo]);
    };
    // camtmp01.jpg is a camera temporary to this pass; renaming waits a second for it each time.
    ui->expectMessage("Camera left tmp files in the watched folder").expectMessage("Camera left tmp files in the watched folder");

    RunWatchPass(host, unreadable);

    EXPECT_EQ(ListFolderFiles(destination.path()), (Names{"Images.csv", "QZX0000002.jpg", "QZX0000003.jpg"}));
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"camtmp01.jpg"}));
    EXPECT_EQ(host.calls, (Names{"forward", "load CAMTMP02.jpg", "window CAMTMP02.jpg", "wait |Processed 1", "forward",
                                 "load IMG_0003.jpg", "window IMG_0003.jpg", "wait |Processed 2", "hideWorkForms",
                                 "hideWait", "closeWait"}));
}

// The specimen's row is written with its first photo even when "Uncheck All" in that photo's
// window cleared IsNewSpecimen; the other photos take its number without a scan or a row.
TEST_F(WatchPasses, BySpecimenFirstPhotoDecidesAndTheOthersFollow) {
    host.mode = WatchMode::BySpecimen;
    Photos({"A.jpg", "B.jpg", "C.jpg"});
    host.labels = {{"A.jpg", "QZX0000007"}};
    host.atWindow = [&](const std::string&) {
        IsNewSpecimen = false;  // "Uncheck All"
        host.typeNumberAndContinue("QZX0000007");
    };

    RunWatchPass(host, unreadable);

    EXPECT_EQ(ListFolderFiles(destination.path()),
              (Names{"Images.csv", "QZX0000007.jpg", "QZX0000007_1.jpg", "QZX0000007_2.jpg"}));
    EXPECT_EQ(CsvRows(), (Names{"\"QZX0000007\""}));
    EXPECT_EQ(host.calls, (Names{"forward", "wait Wait...|Searching for barcode...", "load A.jpg", "window A.jpg",
                                 "hideWorkForms", "hideWait", "hideWorkForms", "closeWait"}));
    EXPECT_FALSE(IsNewSpecimen);
    EXPECT_EQ(ProcessedCount, 0);

    // A photo of the next pass joins the same specimen without a scan and without a row.
    const std::string csv = ReadFileBytes(destination.file("Images.csv"));
    Photos({"D.jpg"});
    host.calls.clear();
    RunWatchPass(host, unreadable);
    EXPECT_TRUE(Exists(destination.file("QZX0000007_3.jpg")));
    EXPECT_EQ(host.calls, (Names{"closeWait"}));
    EXPECT_EQ(ReadFileBytes(destination.file("Images.csv")), csv);
}

TEST_F(WatchPasses, RenameOnlyRenamesInPlaceOnceAndReports) {
    host.mode = WatchMode::RenameOnly;
    host.suffixAll = true;
    host.suffixFormatText = "@";
    Photos({"IMG_1.jpg", "IMG_2.jpg", "QZX0000001.jpg", "QZX0000002_b.jpg"});
    // The renamed photo still shows its label: a pass that met it again would rename it again.
    host.labels = {{"IMG_1.jpg", "QZX0012345"}, {"QZX0012345a.jpg", "QZX0012345"}};
    // With the suffix format "@" nothing is cut: QZX0000002_b is longer than the format, so scanned.
    ui->expectMessage("1/3 renamed");

    RunWatchPass(host, unreadable);

    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"IMG_2.jpg", "QZX0000001.jpg", "QZX0000002_b.jpg", "QZX0012345a.jpg"}));
    EXPECT_EQ(host.calls, (Names{"wait Searching for barcode...|", "load IMG_1.jpg", "wait |Processed 1",
                                 "wait Searching for barcode...|", "load IMG_2.jpg", "wait |Processed 2",
                                 "wait Searching for barcode...|", "load QZX0000002_b.jpg", "wait |Processed 3",
                                 "stopWatching", "closeWait"}));
    EXPECT_FALSE(host.running);
}

TEST(RenameOnlyBase, DropsJpgAndCutsAtTheSuffixFormatsFirstCharacter) {
    const struct {
        const char *name, *format, *base;
    } cases[] = {
        {"QZX0012345.jpg", "_#", "QZX0012345"},  {"QZX0012345_2.jpg", "_#", "QZX0012345"},
        {"IMG_0001.jpg", "_#", "IMG"},           {"a.jpg.jpg", "_#", "a"},
        {"QZX0012345a.jpg", "@", "QZX0012345a"}, {"QZX0012345-b.JPG", "-@", "QZX0012345"},
        {"IMG_0001.jpg", "", "IMG_0001"},        {"QZX\xc3\xa9" "1.jpg", "\xc3\xa9#", "QZX"},
    };
    for (const auto& c : cases) EXPECT_EQ(RenameOnlyBase(c.name, c.format), c.base) << c.name << " / " << c.format;
}

TEST_F(WatchPasses, EmptyFolderRunsOnlyTheClosingSteps) {
    const struct {
        int mode;
        bool newSpecimen;
        Names calls;
    } cases[] = {
        {WatchMode::RenameAndMove, true, {"hideWorkForms", "closeWait"}},
        {WatchMode::BySpecimen, true, {"hideWorkForms", "closeWait"}},
        {WatchMode::BySpecimen, false, {"closeWait"}},
        {WatchMode::PromptEachImage, true, {"hideWorkForms", "hideWait", "closeWait"}},
        {WatchMode::RenameOnly, true, {"stopWatching", "closeWait"}},
        {-1, true, {"closeWait"}},
    };
    WriteSettledFile(watched.file("notes.txt"), "no photo");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        host.mode = c.mode;
        IsNewSpecimen = c.newSpecimen;
        host.calls.clear();
        if (c.mode == WatchMode::RenameOnly) ui->expectMessage("0/0 renamed");
        RunWatchPass(host, unreadable);
        EXPECT_EQ(host.calls, c.calls);
    }
}

TEST_F(WatchPasses, ErrorInsideAPassLeavesIsProcessingClear) {
    Photos({"IMG_0001.jpg"});
    host.labels = {{"IMG_0001.jpg", "QZX0000001"}};
    host.suffixAll = true;
    host.startFails = true;  // the suffix start edit holds no number
    host.duringScan = [](const std::string&) { EXPECT_TRUE(IsProcessing); };
    EXPECT_THROW(RunWatchPass(host, unreadable), std::invalid_argument);
    EXPECT_FALSE(IsProcessing);
    EXPECT_TRUE(host.running);
}

// Stop Watching clicked while a photo is scanned: the scan hands nothing off, so that photo and
// the rest stay untouched.
TEST_F(WatchPasses, StopInTheMiddleTakesNoFurtherPhoto) {
    Photos({"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"});
    host.labels = {{"IMG_0001.jpg", "QZX0000001"}, {"IMG_0002.jpg", "QZX0000002"}, {"IMG_0003.jpg", "QZX0000003"}};
    host.duringScan = [&](const std::string& photo) {
        if (photo == "IMG_0002.jpg") host.stopWatching();
    };
    const std::string second = ReadFileBytes(watched.file("IMG_0002.jpg"));
    const std::string third = ReadFileBytes(watched.file("IMG_0003.jpg"));

    RunWatchPass(host, unreadable);

    EXPECT_EQ(ListFolderFiles(destination.path()), (Names{"Images.csv", "QZX0000001.jpg"}));
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"IMG_0002.jpg", "IMG_0003.jpg"}));
    EXPECT_EQ(ReadFileBytes(watched.file("IMG_0002.jpg")), second);
    EXPECT_EQ(ReadFileBytes(watched.file("IMG_0003.jpg")), third);
    EXPECT_EQ(host.count("load IMG_0003.jpg"), 0);
    EXPECT_EQ(ProcessedCount, 1);
}

// A photo still being written and one that stays unreadable are left where they are and not
// counted; watching goes on. Later passes take the first again, leave the second alone until its
// size or time changes, and then take it like a new photo.
TEST_F(WatchPasses, PhotosThatDoNotLoadStayAndOnlyAChangedOneIsTakenAgain) {
    Photos({"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg", "IMG_0004.jpg"});
    host.labels = {{"IMG_0001.jpg", "QZX0000001"}, {"IMG_0002.jpg", "QZX0000002"}, {"IMG_0004.jpg", "QZX0000004"}};
    host.failing = {{"IMG_0002.jpg", PhotoOutcome::NotReady}, {"IMG_0003.jpg", PhotoOutcome::Unreadable}};

    RunWatchPass(host, unreadable);
    EXPECT_EQ(ListFolderFiles(destination.path()), (Names{"Images.csv", "QZX0000001.jpg", "QZX0000004.jpg"}));
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"IMG_0002.jpg", "IMG_0003.jpg"}));
    EXPECT_EQ(ProcessedCount, 2);
    EXPECT_TRUE(host.running);

    host.calls.clear();
    RunWatchPass(host, unreadable);
    EXPECT_EQ(host.count("load IMG_0002.jpg"), 1);
    EXPECT_EQ(host.count("load IMG_0003.jpg"), 0);

    // The camera writes the unreadable photo again, whole this time.
    host.failing.clear();
    host.labels["IMG_0003.jpg"] = "QZX0000003";
    WriteSettledFile(watched.file("IMG_0003.jpg"), MakeJpeg({true, false, 90, 24}));
    RunWatchPass(host, unreadable);
    EXPECT_EQ(ListFolderFiles(destination.path()),
              (Names{"Images.csv", "QZX0000001.jpg", "QZX0000002.jpg", "QZX0000003.jpg", "QZX0000004.jpg"}));
    EXPECT_TRUE(ListFolderFiles(watched.path()).empty());
    EXPECT_TRUE(host.running);
}

// In By Specimen a photo that does not load never becomes the specimen's first photo: the next
// one does. In Prompt Each Image and Rename Only it is neither shown nor counted.
TEST_F(WatchPasses, EveryModeGoesOnPastAPhotoThatDoesNotLoad) {
    struct Case {
        int mode;
        Names moved;  // into the destination, or renamed in place
    };
    const Case cases[] = {
        {WatchMode::BySpecimen, {"Images.csv", "QZX0000002.jpg", "QZX0000002_1.jpg"}},
        {WatchMode::PromptEachImage, {"Images.csv", "QZX0000002.jpg", "QZX0000003.jpg"}},
        {WatchMode::RenameOnly, {"IMG_0001.jpg", "QZX0000002.jpg", "QZX0000003.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir from, to;
        FakeWatchingHost other{from.path(), to.path()};
        UnreadablePhotos remembered;
        other.mode = c.mode;
        IsNewSpecimen = true;
        ProcessedCount = 0;
        int width = 40;
        for (const char* name : {"IMG_0001.jpg", "IMG_0002.jpg", "IMG_0003.jpg"})
            WriteSettledFile(from.file(name), MakeJpeg({true, false, width++, 24}));
        other.failing = {{"IMG_0001.jpg", PhotoOutcome::Unreadable}};
        other.labels = {{"IMG_0002.jpg", "QZX0000002"}, {"IMG_0003.jpg", "QZX0000003"}};
        other.atWindow = [&](const std::string& photo) { other.typeNumberAndContinue(other.labels[photo]); };
        if (c.mode == WatchMode::RenameOnly) ui->expectMessage("2/2 renamed");

        RunWatchPass(other, remembered);

        EXPECT_EQ(other.count("window IMG_0001.jpg"), 0);
        EXPECT_EQ(ListFolderFiles(c.mode == WatchMode::RenameOnly ? from.path() : to.path()), c.moved);
        if (c.mode != WatchMode::RenameOnly) {
            EXPECT_EQ(ListFolderFiles(from.path()), Names{"IMG_0001.jpg"});
            EXPECT_TRUE(other.running);
        }
        EXPECT_EQ(ProcessedCount, c.mode == WatchMode::BySpecimen ? 0 : 2);  // By Specimen does not count
    }
}
