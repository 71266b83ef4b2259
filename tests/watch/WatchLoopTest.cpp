// The Watch button and its polling loop: the stop role, the start with its question, the
// watching state, and how the loop runs passes and ends.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "FakeWatchingHost.h"
#include "FileSystem.h"
#include "Globals.h"
#include "RecordingUi.h"
#include "Temporaries.h"
#include "WatchLoop.h"
#include "WatchTestSupport.h"

using Names = std::vector<std::string>;

namespace {
const char* const JpegQuestion = "JPEG Images found in Source Directory. Program will attempt to process these.";

// The log's trace marks and plain lines, without the opening entry of the readiness check.
Names Marks() {
    Names marks;
    for (const auto& line : LogTexts())
        if (line.rfind("Mark Location: WB", 0) == 0 || line == "Watching folder...") marks.push_back(line);
    return marks;
}
}  // namespace

class WatchLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFieldTable();
        RenameList.clear();
        IsProcessing = false;
        IsNewSpecimen = false;
        ProcessedCount = 7;
        TablePrefix = UTF8String("Lich");
        WriteFileBytes(program.file("Config.txt"), "QWK\r\n");
        host.running = false;
        host.abort = true;
    }
    void TearDown() override { RenameList.clear(); }
    // The operator clicks "Stop Watching" after this many pauses of the loop.
    void StopAfterPauses(int pauses) {
        ui->onSleep = [this, pauses](int) {
            if (static_cast<int>(ui->sleeps.size()) == pauses) host.stopWatching();
        };
    }

    TempProgramFolder program;
    TempDir watched, destination;
    ScopedRecordingUi ui;
    FakeWatchingHost host{watched.path(), destination.path()};
};

TEST_F(WatchLoop, StopRoleEndsWatchingAndReturns) {
    host.stopCaption = true;
    host.running = true;
    RenameList = {{"IMG_0001", "QZX0000001", ""}};
    ClickWatchButton(host);
    EXPECT_EQ(host.calls, (Names{"stopWatching"}));
    EXPECT_EQ(Marks(), (Names{"Mark Location: WB1 - Stop Watching"}));
    EXPECT_FALSE(host.running);
    EXPECT_TRUE(RenameList.empty());
}

TEST_F(WatchLoop, FailedReadinessChangesNothing) {
    host.format = "";
    ui->expectMessage("Barcode Text Format is blank");
    ClickWatchButton(host);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(Marks().empty());
    EXPECT_FALSE(host.running);
    EXPECT_EQ(TablePrefix, "Lich");
}

TEST_F(WatchLoop, StartWithoutPhotosAsksNothingAndPollsUntilStopped) {
    host.database = 2;
    StopAfterPauses(3);

    ClickWatchButton(host);

    EXPECT_EQ(host.calls, (Names{"disableMenus", "databaseLabel Bryophyte", "watchingLook", "stopWatching"}));
    EXPECT_EQ(Marks(), (Names{"Mark Location: WB3", "Mark Location: WB4", "Mark Location: WB5", "Mark Location: WB7",
                              "Watching folder...", "Mark Location: WB9"}));
    EXPECT_EQ(TablePrefix, "Bryo");
    EXPECT_TRUE(IsNewSpecimen);
    EXPECT_EQ(ProcessedCount, 0);
    EXPECT_FALSE(host.abort);
    EXPECT_EQ(ui->sleeps, (std::vector<int>{50, 50, 50}));  // an empty folder: one poll each 50 ms
    EXPECT_GE(ui->pumps, 3);
}

TEST_F(WatchLoop, CancelAtTheQuestionReturnsToIdle) {
    WriteSettledFile(watched.file("IMG_0001.JPG"), MakeJpeg({}));
    ui->expectOkCancel(JpegQuestion, false);

    ClickWatchButton(host);

    EXPECT_EQ(host.calls, (Names{"disableMenus", "databaseLabel Vascular", "stopWatching"}));
    EXPECT_EQ(Marks(), (Names{"Mark Location: WB3"}));
    EXPECT_EQ(TablePrefix, "Vasc");  // not undone
    EXPECT_FALSE(host.running);
    EXPECT_TRUE(Exists(watched.file("IMG_0001.JPG")));
}

// Rename Only: the first poll that finds a photo runs one pass, whose end stops watching; the
// loop then leaves after a 10 ms pause, one more listing and a 50 ms pause.
TEST_F(WatchLoop, RenameOnlyRunsOnePassAndStops) {
    host.mode = WatchMode::RenameOnly;
    WriteSettledFile(watched.file("IMG_0001.jpg"), MakeJpeg({}));
    host.labels = {{"IMG_0001.jpg", "QZX0000001"}};
    ui->expectOkCancel(JpegQuestion, true).expectMessage("1/1 renamed");

    ClickWatchButton(host);

    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"QZX0000001.jpg"}));
    EXPECT_EQ(host.count("load IMG_0001.jpg"), 1);
    EXPECT_EQ(host.count("stopWatching"), 1);
    EXPECT_GE(ui->sleeps.size(), 2u);
    EXPECT_EQ(std::vector<int>(ui->sleeps.end() - 2, ui->sleeps.end()), (std::vector<int>{10, 50}));
}

TEST_F(WatchLoop, FileNoPassTakesKeepsPassesRunningBackToBack) {
    WriteSettledFile(watched.file("notes.txt"), "no photo");
    StopAfterPauses(5);
    ClickWatchButton(host);
    EXPECT_EQ(host.count("closeWait"), 5);  // one pass per 10 ms pause
    EXPECT_EQ(ui->sleeps, (std::vector<int>{10, 10, 10, 10, 10, 50}));
}

TEST_F(WatchLoop, NoSecondPassWhileOneIsRunning) {
    WriteSettledFile(watched.file("notes.txt"), "no photo");
    IsProcessing = true;  // an earlier loop's pass is under way further down the stack
    StopAfterPauses(3);
    ClickWatchButton(host);
    EXPECT_EQ(host.count("closeWait"), 0);
}

TEST_F(WatchLoop, DatabaseChoiceOutsideTheListSetsNoPrefix) {
    host.database = -1;
    StopAfterPauses(1);
    ClickWatchButton(host);
    EXPECT_EQ(TablePrefix, "Lich");
    EXPECT_EQ(host.count("databaseLabel Vascular"), 0);
}

// A killed run's temporaries go when watching starts; one a writer still holds stays.
TEST_F(WatchLoop, StartRemovesLeftTemporariesThatNoWriterHolds) {
    ASSERT_EQ(::mkdir(destination.file("csv").c_str(), 0700), 0);
    host.out.csvName = "csv/Images.csv";
    const std::vector<std::string> leftovers{watched.file(".quenwick-move-a1b2c3"), destination.file(".quenwick-new-x9y8z7"),
                                             program.file(".quenwick-new-Config"), destination.file("csv/.quenwick-new-000001")};
    for (const auto& path : leftovers) WriteFileBytes(path, "half");
    const HiddenTemporary held(destination.path(), NewTemporaryPrefix);
    ASSERT_GE(held.fd(), 0);
    StopAfterPauses(1);

    ClickWatchButton(host);

    for (const auto& path : leftovers) EXPECT_FALSE(Exists(path)) << path;
    EXPECT_TRUE(Exists(held.path()));
}

// A killed move of an earlier run left its changed source set aside, and a new file took the
// photo's name meanwhile: the clean-up at the start keeps the source under a hidden name, and
// says so in a message as well as in the log.
TEST_F(WatchLoop, StartShowsASourceTheCleanUpKeptUnderAHiddenName) {
    const std::string published = destination.file("QZX0012345.CR2");
    WriteSettledFile(published, "photo");
    WriteSettledFile(watched.file(".quenwick-aside-AbC123"), "photo and more");
    WriteSettledFile(watched.file(".quenwick-from-AbC123"), std::string("IMG_0001.CR2") + '\0' + published);
    WriteSettledFile(watched.file("IMG_0001.CR2"), "a new file");
    const std::string kept = watched.file(".quenwick-kept-AbC123");
    const std::string text = "The source of an interrupted move is kept as " + kept + " (it was " + watched.file("IMG_0001.CR2") + ")";
    ui->expectMessage(text);
    StopAfterPauses(1);

    ClickWatchButton(host);

    EXPECT_EQ(ReadFileBytes(kept), "photo and more");
    const Names log = LogTexts();
    EXPECT_EQ(std::count(log.begin(), log.end(), text), 1);
    EXPECT_EQ(ui->shown.size(), 1u);
}

// However the loop ends - the run flag switched off inside a pass (a failed move, a refused
// number), an abort request, an error leaving a pass - the window gets its idle look back, once.
TEST_F(WatchLoop, EveryEndOfTheLoopRestoresTheIdleLookOnce) {
    struct Case {
        const char* way;
        const char* label;  // of the one photo; "" none readable: the window opens
        std::function<void(FakeWatchingHost&)> arrange;
        bool throws;
    };
    const Case cases[] = {
        {"run flag off in a pass", "QZX0000001",
         [](FakeWatchingHost& h) { h.duringScan = [&h](const std::string&) { h.running = false; }; }, false},
        {"abort request", "",
         [](FakeWatchingHost& h) { h.atWindow = [&h](const std::string&) { h.abort = true; }; }, false},
        {"error leaving a pass", "QZX0000001",
         [](FakeWatchingHost& h) {
             h.suffixAll = true;
             h.startFails = true;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        TempDir from, to;
        FakeWatchingHost h{from.path(), to.path()};
        WriteSettledFile(from.file("IMG_0001.jpg"), MakeJpeg({}));
        h.labels = {{"IMG_0001.jpg", c.label}};
        c.arrange(h);
        IsProcessing = false;
        ui->sleeps.clear();  // each case its own bound
        ui->expectOkCancel(JpegQuestion, true);
        ui->onSleep = [&](int) {
            if (ui->sleeps.size() > 1000) h.stopWatching();  // never: the case's own end comes first
        };

        if (c.throws)
            EXPECT_THROW(ClickWatchButton(h), std::invalid_argument);
        else
            ClickWatchButton(h);

        EXPECT_EQ(h.count("stopWatching"), 1);
        EXPECT_FALSE(h.stopCaption);
        EXPECT_FALSE(h.running);
        EXPECT_LT(ui->sleeps.size(), 1000u);
    }
}
