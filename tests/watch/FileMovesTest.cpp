/*
 * Tests for the companion-file and retrying-move logic, each run against a fresh watched folder
 * and destination. A FakeWatchHost carries the settings, a recording UI collects the messages
 * shown and the pauses taken, and a temporary program folder holds the log that LogTexts reads.
 * Companion tests seed RenameList and check which files follow which photo. Move tests use
 * FileSystemTestHooks to inject saves, writers and copy failures in the middle of a try, and they
 * clear each hook afterwards so it cannot fire in a later test.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "CompanionFiles.h"
#include "FieldTable.h"
#include "FileSystem.h"
#include "Globals.h"
#include "MoveFileWithRetry.h"
#include "Paths.h"
#include "RecordingUi.h"
#include "WatchTestSupport.h"
#include "XmpLayout.h"

using Names = std::vector<std::string>;

class FileMoves : public ::testing::Test {
protected:
    void SetUp() override {
        host.watched = watched.path();
        host.destination = destination.path();
        // RenameList is shared state outside the fixture. Clearing it here and in TearDown keeps
        // one test's records from matching files in the next.
        RenameList.clear();
    }
    void TearDown() override { RenameList.clear(); }
    // Each file holds its own name, so a moved file shows where it came from.
    void Put(const std::string& folder, const std::vector<std::string>& names) {
        // Files are written settled because a recently modified file is treated as busy and would
        // not move, as BusyFileIsNotMovedUntilItIsLetGo shows.
        for (const auto& name : names) WriteSettledFile(JoinPath(folder, name), name);
    }

    TempProgramFolder program;
    TempDir watched, destination;
    FakeWatchHost host;
    ScopedRecordingUi ui;
};

TEST_F(FileMoves, CompanionsOfARenamedPhotoFollowIt) {
    // Each record holds the original base name, the catalog number and the suffix. IMG_0001 with
    // QZX0012345 and "_1" gives QZX0012345_1, so IMG_0001.CR2.xmp becomes QZX0012345_1.CR2.xmp.
    RenameList = {{"IMG_0001", "QZX0012345", "_1"}, {"IMG_0002", "QZX0012346", ""}};
    // img_0001.CR2 belongs to img_0001.jpg, the photo of exactly its base name.
    Put(watched.path(), {"IMG_0001.CR2", "IMG_0001.xmp", "IMG_0001.TMP", "IMG_0001.CR2.xmp", "IMG_0001.jpg",
                         "img_0001.CR2", "img_0001.jpg", "IMG_0001.tmp", "IMG_0001.jpeg", "notes.txt", "IMG_0002.wav"});

    MoveCompanionFiles(host);

    // Base names are matched with case sensitivity: img_0001.CR2 stays. The full extension is
    // kept, double ones included. IMG_0001.jpeg and IMG_0001.TMP move, while the .jpg photo and
    // the lowercase .tmp stay, as the next check confirms.
    EXPECT_EQ(ListFolderFiles(destination.path()),
              (Names{"QZX0012345_1.CR2", "QZX0012345_1.CR2.xmp", "QZX0012345_1.jpeg", "QZX0012345_1.TMP",
                     "QZX0012345_1.xmp", "QZX0012346.wav"}));
    EXPECT_EQ(ReadFileBytes(destination.file("QZX0012345_1.CR2.xmp")), "IMG_0001.CR2.xmp");
    EXPECT_EQ(ReadFileBytes(destination.file("QZX0012345_1.xmp")), "IMG_0001.xmp");
    // The photos, another photo's companion, camera temporaries and strangers stay.
    EXPECT_EQ(ListFolderFiles(watched.path()),
              (Names{"img_0001.CR2", "IMG_0001.jpg", "img_0001.jpg", "IMG_0001.tmp", "notes.txt"}));
    EXPECT_TRUE(host.running);
    EXPECT_TRUE(LogTexts().empty());
}

TEST_F(FileMoves, SidecarRuleDeletesOnlyThePhotosOwnSidecar) {
    FieldTable.clear();
    BuildFieldTable();  // the terms that tell our sidecar
    // BuildFieldTable must run first, because the text built here is what lets the sidecar rule
    // recognise IMG_0001.xmp as one this program wrote.
    const std::string ours = BuildNewSidecarText({{"dwc:Occurrence", "dwc:catalogNumber", "QZX0012345"}});
    const struct {
        const char* label;
        int mode;
        bool sidecar;
        bool ours;            // IMG_0001.xmp is a sidecar we wrote, else another program's file
        const char* present;  // already in the target folder
        Names watchedAfter, targetAfter;
    } cases[] = {
        {"output off: own sidecar deleted, a raw developer's moves", WatchMode::RenameAndMove, false, true, nullptr,
         {}, {"QZX0012345_1.CR2.xmp"}},
        {"output off: another program's file of the sidecar's name moves", WatchMode::RenameAndMove, false, false,
         nullptr, {}, {"QZX0012345_1.CR2.xmp", "QZX0012345_1.xmp"}},
        {"output on, target holds it: the newer one is dropped", WatchMode::RenameAndMove, true, false,
         "QZX0012345_1.xmp", {}, {"QZX0012345_1.CR2.xmp", "QZX0012345_1.xmp"}},
        {"output on, target holds it in other case", WatchMode::BySpecimen, true, false, "qzx0012345_1.XMP",
         {}, {"QZX0012345_1.CR2.xmp", "qzx0012345_1.XMP"}},
        {"rename only, output off: renamed in place or deleted", WatchMode::RenameOnly, false, true, nullptr,
         {"QZX0012345_1.CR2.xmp"}, {"QZX0012345_1.CR2.xmp"}},
        {"rename only, output off: another program's file renamed in place", WatchMode::RenameOnly, false, false,
         nullptr, {"QZX0012345_1.CR2.xmp", "QZX0012345_1.xmp"}, {"QZX0012345_1.CR2.xmp", "QZX0012345_1.xmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir w, d;
        host.watched = w.path();
        host.destination = d.path();
        host.mode = c.mode;
        host.sidecar = c.sidecar;
        // RenameOnly renames inside the watched folder, so that folder is where results and
        // pre-existing files are checked.
        const std::string target = c.mode == WatchMode::RenameOnly ? w.path() : d.path();
        if (c.present) Put(target, {c.present});
        RenameList = {{"IMG_0001", "QZX0012345", "_1"}};
        Put(w.path(), {"IMG_0001.xmp", "IMG_0001.CR2.xmp"});
        // This overwrites the Put content of IMG_0001.xmp with the recognised sidecar text; in the
        // other cases the file keeps its own name as content.
        if (c.ours) WriteSettledFile(w.file("IMG_0001.xmp"), ours);

        MoveCompanionFiles(host);

        EXPECT_EQ(ListFolderFiles(w.path()), c.watchedAfter);
        EXPECT_EQ(ListFolderFiles(target), c.targetAfter);
        // The pre-existing file still holds its own name, which proves the incoming sidecar was
        // dropped rather than written over it, even when the names differ only in case.
        if (c.present) {
            EXPECT_EQ(ReadFileBytes(JoinPath(target, c.present)), c.present);
        } else if (!c.ours) {
            EXPECT_EQ(ReadFileBytes(JoinPath(target, "QZX0012345_1.xmp")), "IMG_0001.xmp");
        }
    }
    EXPECT_TRUE(host.running);
}

TEST_F(FileMoves, CompanionFollowsTheMostRecentPhotoOfItsBaseName) {
    // The camera started its numbering again: the second IMG_0001 belongs to another specimen.
    AddRenameRecord(RenameList, {"IMG_0001", "QZX0012345", "_2"});
    AddRenameRecord(RenameList, {"IMG_0009", "QZX0012399", "_1"});
    AddRenameRecord(RenameList, {"IMG_0001", "QZX0012400", ""});
    AddRenameRecord(RenameList, {"IMG_0005", "QZX0012401", "_10"});
    // Adding a record for a base name already present replaces the old record, so four adds leave
    // three. The IMG_0001 "_2" record is gone, and the new IMG_0001 record with an empty suffix
    // sits last.
    ASSERT_EQ(RenameList.size(), 3u);
    EXPECT_EQ(RenameList[0].Suffix, "_10");  // still greatest suffix first
    EXPECT_EQ(RenameList[1].Suffix, "_1");
    EXPECT_EQ(RenameList[2].CatalogNumber, "QZX0012400");

    Put(watched.path(), {"IMG_0001.CR2"});
    MoveCompanionFiles(host);
    // The companion takes the newest IMG_0001 record, whose empty suffix gives QZX0012400.CR2, not
    // QZX0012345_2.CR2.
    EXPECT_EQ(ListFolderFiles(destination.path()), Names{"QZX0012400.CR2"});
}

TEST_F(FileMoves, NamesWithoutBaseAreNeverMatched) {
    RenameList = {{"", "QZX0012345", "_1"}};  // as a photo named " .jpg" would once have left
    // The record's base is empty, and none of these names, with a blank, a tab or no extension,
    // may be taken as matching it.
    Put(watched.path(), {" .CR2", "README", "\t.xmp"});
    MoveCompanionFiles(host);
    EXPECT_TRUE(AllEntries(destination.path()).empty());
    EXPECT_EQ(ListFolderFiles(watched.path()).size(), 3u);
}

TEST_F(FileMoves, TakenTargetFailsTenTriesThenReportsAndStopsWatching) {
    const struct {
        const char* label;
        int mode;
        const char* present;
    } cases[] = {
        {"same name", WatchMode::RenameAndMove, "QZX0012345_1.CR2"},
        {"other letter case", WatchMode::PromptEachImage, "qzx0012345_1.cr2"},
        {"rename only aims at the watched folder", WatchMode::RenameOnly, "QZX0012345_1.CR2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh program folder per case gives a fresh log, so LogTexts holds only this case's
        // lines.
        TempProgramFolder freshLog;
        TempDir w, d;
        RecordingUi& rec = *ui;
        rec.shown.clear();
        rec.sleeps.clear();
        // Resetting the host undoes the previous case, which left running false.
        host = {};
        host.watched = w.path();
        host.destination = d.path();
        host.mode = c.mode;
        const std::string target = c.mode == WatchMode::RenameOnly ? w.path() : d.path();
        Put(w.path(), {"IMG_0001.CR2"});
        Put(target, {c.present});
        const std::string report = "Error moving " + w.file("IMG_0001.CR2") + " to " + JoinPath(target, "QZX0012345_1.CR2");
        // Messages are expected in order: the EEXIST error from the tenth try, then the report
        // naming both full paths.
        rec.expectMessage("Error moving file IMG_0001.CR2: " + SystemErrorText(EEXIST)).expectMessage(report);

        EXPECT_FALSE(MoveFileWithRetry(host, "IMG_0001.CR2", "QZX0012345_1.CR2"));

        std::vector<std::string> expectedLog;
        // Each of the ten tries logs its count from 0 to 9, then the report is logged: eleven
        // lines in all.
        for (int i = 0; i < 10; ++i) expectedLog.push_back("Error moving IMG_0001.CR2, Count = " + std::to_string(i));
        expectedLog.push_back(report);
        EXPECT_EQ(LogTexts(), expectedLog);
        EXPECT_EQ(rec.shown.size(), 2u);
        EXPECT_FALSE(host.running);
        EXPECT_EQ(ReadFileBytes(w.file("IMG_0001.CR2")), "IMG_0001.CR2");
        EXPECT_EQ(ReadFileBytes(JoinPath(target, c.present)), c.present);
        std::vector<int> pauses;
        // Each failed try pauses 10 ms and then 100 ms, so ten tries record twenty sleeps
        // alternating 10 and 100.
        for (int i = 0; i < 10; ++i) pauses.insert(pauses.end(), {10, 100});
        EXPECT_EQ(rec.sleeps, pauses);
    }
}

TEST_F(FileMoves, AcrossFileSystemsKeepsBytesAndTimeAndLeavesNoTemporary) {
    OtherDiskDir other(watched.path());
    // Some cases need a destination on another file system so that the move has to copy. The test
    // is skipped where /dev/shm cannot provide one.
    if (!other.available()) GTEST_SKIP() << "no second file system at /dev/shm";
    host.destination = other.path();
    const std::string bytes = PatternBytes(5 * 1024 * 1024 + 3, 7);
    WriteFileBytes(watched.file("IMG_0001.CR2"), bytes);
    SetTimes(watched.file("IMG_0001.CR2"), SettledTime);

    EXPECT_TRUE(MoveFileWithRetry(host, "IMG_0001.CR2", "QZX0012345_1.CR2"));

    EXPECT_FALSE(Exists(watched.file("IMG_0001.CR2")));
    // AllEntries lists dot-named entries too, as the kept-file checks further down rely on, so a
    // leftover copy temporary would appear here.
    EXPECT_EQ(AllEntries(other.path()), Names{"QZX0012345_1.CR2"});
    EXPECT_TRUE(ReadFileBytes(JoinPath(other.path(), "QZX0012345_1.CR2")) == bytes);
    struct stat st {};
    ASSERT_EQ(::stat(JoinPath(other.path(), "QZX0012345_1.CR2").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, SettledTime.tv_sec);
    // The copy keeps the source's modification time to the nanosecond.
    EXPECT_EQ(st.st_mtim.tv_nsec, SettledTime.tv_nsec);
    EXPECT_TRUE(LogTexts().empty());
}

// A raw developer saves a new version of the sidecar over the source (temp and rename) while it
// is being copied to the other disk: that try fails and keeps it, the next one moves it.
TEST_F(FileMoves, VersionSavedOverTheSourceDuringACrossDiskMoveIsMovedByTheNextTry) {
    OtherDiskDir other(watched.path());
    if (!other.available()) GTEST_SKIP() << "no second file system at /dev/shm";
    host.destination = other.path();
    const std::string source = watched.file("IMG_0001.CR2.xmp");
    WriteSettledFile(source, "<rating>1</rating>");
    int saves = 0;
    FileSystemTestHooks::BeforeSourceRemoval([&] {
        // Only the first call saves. The rename swaps a new file under the source path after its
        // bytes were copied, so that try fails and logs Count = 0, and the second try copies the
        // new version.
        if (saves++ > 0) return;
        WriteSettledFile(watched.file(".IMG_0001.CR2.xmp.swp"), "<rating>5</rating>");
        ASSERT_EQ(::rename(watched.file(".IMG_0001.CR2.xmp.swp").c_str(), source.c_str()), 0);
    });

    EXPECT_TRUE(MoveFileWithRetry(host, "IMG_0001.CR2.xmp", "QZX0012345_1.CR2.xmp"));
    FileSystemTestHooks::BeforeSourceRemoval(nullptr);

    // Two hook calls mean exactly two tries ran.
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(LogTexts(), Names{"Error moving IMG_0001.CR2.xmp, Count = 0"});
    EXPECT_EQ(AllEntries(watched.path()), Names{});
    EXPECT_EQ(AllEntries(other.path()), Names{"QZX0012345_1.CR2.xmp"});
    EXPECT_EQ(ReadFileBytes(JoinPath(other.path(), "QZX0012345_1.CR2.xmp")), "<rating>5</rating>");
    EXPECT_TRUE(host.running);
}

// A writer appends to the sidecar while it is set aside and an editor saves a new version over
// its path: the changed version cannot get its name back and is kept under a hidden name, which
// the log and the failure message give. The new version, held open by its writer, fails the
// other tries.
TEST_F(FileMoves, AChangedSourceWhoseNameIsTakenIsKeptAndTheFailureNamesIt) {
    OtherDiskDir other(watched.path());
    if (!other.available()) GTEST_SKIP() << "no second file system at /dev/shm";
    host.destination = other.path();
    const std::string source = watched.file("IMG_0001.CR2.xmp");
    WriteSettledFile(source, "<rating>1</rating>");
    int writer = -1;  // opens the file once the busy test has passed
    FileSystemTestHooks::BeforeSourceRemoval([&] {
        // The descriptor is opened on the first try and stays bound to the original file, even
        // after the path later points to a new version.
        if (writer < 0) writer = ::open(source.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    });
    std::unique_ptr<ChildHoldingFile> newVersionWriter;
    // Runs once. It appends through the old descriptor, so the set-aside original has changed. It
    // then writes a new version at the path and has a child hold that version open for writing.
    // The changed original cannot get its name back and is kept, and every later try finds the new
    // version busy.
    FileSystemTestHooks::BeforeSourceDelete([&] {
        if (newVersionWriter) return;
        ASSERT_EQ(::write(writer, "<label/>", 8), 8);
        WriteSettledFile(source, "<rating>5</rating>");
        newVersionWriter = std::make_unique<ChildHoldingFile>(source, O_WRONLY | O_APPEND);
    });
    (*ui).expectMessage().expectMessage();

    EXPECT_FALSE(MoveFileWithRetry(host, "IMG_0001.CR2.xmp", "QZX0012345_1.CR2.xmp"));
    FileSystemTestHooks::BeforeSourceRemoval(nullptr);
    FileSystemTestHooks::BeforeSourceDelete(nullptr);
    newVersionWriter.reset();
    ::close(writer);

    const auto entries = AllEntries(watched.path());
    // The two entries are the kept copy and the new version; the dot-named kept file is expected
    // first.
    ASSERT_EQ(entries.size(), 2u);
    const std::string kept = watched.file(entries[0]);
    EXPECT_TRUE(entries[0].starts_with(".quenwick-kept-")) << entries[0];
    EXPECT_EQ(ReadFileBytes(kept), "<rating>1</rating><label/>");
    EXPECT_EQ(ReadFileBytes(source), "<rating>5</rating>");
    EXPECT_TRUE(AllEntries(other.path()).empty());
    const std::string keptText = "A changed version of " + source + " is kept as " + kept;
    ASSERT_EQ((*ui).shown.size(), 2u);
    // The failure message ends with the kept-file sentence, so the operator learns where the
    // changed version went.
    EXPECT_EQ((*ui).shown[0].text, "Error moving file IMG_0001.CR2.xmp: " + SystemErrorText(EBUSY) + ". " + keptText);
    const auto log = LogTexts();
    // The 12 log lines are the kept line, ten count lines and the report.
    ASSERT_EQ(log.size(), 12u);
    EXPECT_EQ(log[0], keptText);
    EXPECT_EQ(log[1], "Error moving IMG_0001.CR2.xmp, Count = 0");
    EXPECT_FALSE(host.running);
}

// The same, but the editor's new version is closed at once: the next try moves it, and the kept
// version, which no failure message names now, gets a message of its own.
TEST_F(FileMoves, AChangedSourceKeptByATryIsShownWhenALaterTrySucceeds) {
    OtherDiskDir other(watched.path());
    if (!other.available()) GTEST_SKIP() << "no second file system at /dev/shm";
    host.destination = other.path();
    const std::string source = watched.file("IMG_0001.CR2.xmp");
    WriteSettledFile(source, "<rating>1</rating>");
    int writer = -1;
    FileSystemTestHooks::BeforeSourceRemoval([&] {
        if (writer < 0) writer = ::open(source.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    });
    int saves = 0;
    FileSystemTestHooks::BeforeSourceDelete([&] {
        // Only the first try saves, and the new version is not held open, so the second try moves
        // "<rating>5</rating>".
        if (saves++ > 0) return;
        ASSERT_EQ(::write(writer, "<label/>", 8), 8);
        WriteSettledFile(source, "<rating>5</rating>");
    });
    (*ui).expectMessage();

    EXPECT_TRUE(MoveFileWithRetry(host, "IMG_0001.CR2.xmp", "QZX0012345_1.CR2.xmp"));
    FileSystemTestHooks::BeforeSourceRemoval(nullptr);
    FileSystemTestHooks::BeforeSourceDelete(nullptr);
    ::close(writer);

    EXPECT_EQ(saves, 2);
    const auto entries = AllEntries(watched.path());
    ASSERT_EQ(entries.size(), 1u);
    const std::string kept = watched.file(entries[0]);
    EXPECT_TRUE(entries[0].starts_with(".quenwick-kept-")) << entries[0];
    EXPECT_EQ(ReadFileBytes(kept), "<rating>1</rating><label/>");
    EXPECT_EQ(ReadFileBytes(JoinPath(other.path(), "QZX0012345_1.CR2.xmp")), "<rating>5</rating>");
    const std::string keptText = "A changed version of " + source + " is kept as " + kept;
    ASSERT_EQ((*ui).shown.size(), 1u);
    // The only message shown is the kept-file notice, because the move itself succeeded.
    EXPECT_EQ((*ui).shown[0].text, keptText);
    EXPECT_EQ(LogTexts(), (Names{keptText, "Error moving IMG_0001.CR2.xmp, Count = 0"}));
    EXPECT_TRUE(host.running);
}

// Two tries each keep a changed version (the editor saves again after the first): the failure
// names both.
TEST_F(FileMoves, EveryVersionKeptByTheTriesIsNamedInTheFailure) {
    OtherDiskDir other(watched.path());
    if (!other.available()) GTEST_SKIP() << "no second file system at /dev/shm";
    host.destination = other.path();
    const std::string source = watched.file("IMG_0001.CR2.xmp");
    WriteSettledFile(source, "<rating>1</rating>");
    std::vector<int> writers;  // one per try that keeps a version
    FileSystemTestHooks::BeforeSourceRemoval([&] {
        // A descriptor is opened on each of the first two tries, so each try appends to the file
        // that was set aside on that try.
        if (writers.size() < 2) writers.push_back(::open(source.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    });
    std::unique_ptr<ChildHoldingFile> lastVersionWriter;
    int saves = 0;
    FileSystemTestHooks::BeforeSourceDelete([&] {
        if (saves == 2) return;
        ++saves;
        ASSERT_EQ(::write(writers.back(), "<label/>", 8), 8);
        // The first save writes rating 2 and the second rating 3. After the second, a child holds
        // that version open, so the remaining tries fail as busy.
        WriteSettledFile(source, "<rating>" + std::to_string(saves + 1) + "</rating>");
        if (saves == 2) lastVersionWriter = std::make_unique<ChildHoldingFile>(source, O_WRONLY | O_APPEND);
    });
    (*ui).expectMessage().expectMessage();

    EXPECT_FALSE(MoveFileWithRetry(host, "IMG_0001.CR2.xmp", "QZX0012345_1.CR2.xmp"));
    FileSystemTestHooks::BeforeSourceRemoval(nullptr);
    FileSystemTestHooks::BeforeSourceDelete(nullptr);
    lastVersionWriter.reset();
    for (const int fd : writers) ::close(fd);

    const Names log = LogTexts();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1], "Error moving IMG_0001.CR2.xmp, Count = 0");
    // A try that keeps a version logs the kept line before its count line, so log[0] and log[2]
    // are the two kept lines around Count = 0.
    const std::string first = log[0], second = log[2];  // the try's kept line comes before its count
    for (const std::string& line : {first, second}) EXPECT_TRUE(line.starts_with("A changed version of " + source + " is kept as ")) << line;
    ASSERT_EQ((*ui).shown.size(), 2u);
    // Both kept sentences are joined to the EBUSY error, each after ". ".
    EXPECT_EQ((*ui).shown[0].text, "Error moving file IMG_0001.CR2.xmp: " + SystemErrorText(EBUSY) + ". " + first + ". " + second);
    EXPECT_EQ(ReadFileBytes(source), "<rating>3</rating>");
    const Names entries = AllEntries(watched.path());
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const std::string& n) { return n.starts_with(".quenwick-kept-"); }), 2);
}

// A destination that can be written but not listed: each try fails, and the report names the folder.
TEST_F(FileMoves, DestinationThatCannotBeListedFailsEveryTryAndTheReportNamesIt) {
    Put(watched.path(), {"IMG_0001.CR2"});
    Put(destination.path(), {"qzx0012345_1.cr2"});
    // Mode 0333 allows creating files but not reading the folder, so the move cannot rule out the
    // case-differing qzx0012345_1.cr2 and refuses every try.
    ASSERT_EQ(::chmod(destination.path().c_str(), 0333), 0);
    (*ui).expectMessage("Error moving file IMG_0001.CR2: Cannot list the folder " + destination.path() +
                        " to rule out a file of that name in other letter case")
        .expectMessage("Error moving " + watched.file("IMG_0001.CR2") + " to " + destination.file("QZX0012345_1.CR2"));
    {
        PermissionBitsHold hold;
        // This confirms the mode bits really stop listing for the user running the test; otherwise
        // the case would test nothing.
        ASSERT_FALSE(CanList(destination.path()));
        EXPECT_FALSE(MoveFileWithRetry(host, "IMG_0001.CR2", "QZX0012345_1.CR2"));
    }
    // The read bit is restored so the checks below can list the folder.
    ASSERT_EQ(::chmod(destination.path().c_str(), 0755), 0);
    // The 11 lines are ten count lines plus the report.
    EXPECT_EQ(LogTexts().size(), 11u);
    EXPECT_FALSE(host.running);
    EXPECT_EQ(ReadFileBytes(watched.file("IMG_0001.CR2")), "IMG_0001.CR2");
    EXPECT_EQ(AllEntries(destination.path()), Names{"qzx0012345_1.cr2"});
}

TEST_F(FileMoves, CopyFailingMidwayLeavesSourceAndNothingInTarget) {
    OtherDiskDir other(watched.path());
    if (!other.available()) GTEST_SKIP() << "no second file system at /dev/shm";
    host.destination = other.path();
    const std::string bytes = PatternBytes(3 * 1024 * 1024, 8);
    WriteSettledFile(watched.file("IMG_0001.CR2"), bytes);
    (*ui).expectMessage("Error moving file IMG_0001.CR2: " + SystemErrorText(EIO)).expectMessage();

    // Injects an EIO once 1.5 MiB of the 3 MiB copy is written; -1 turns the injection off again.
    FileSystemTestHooks::FailCopyAfterBytes(1536 * 1024);
    EXPECT_FALSE(MoveFileWithRetry(host, "IMG_0001.CR2", "QZX0012345_1.CR2"));
    FileSystemTestHooks::FailCopyAfterBytes(-1);

    EXPECT_TRUE(ReadFileBytes(watched.file("IMG_0001.CR2")) == bytes);
    // A failed copy leaves no partial file or temporary at the destination.
    EXPECT_TRUE(AllEntries(other.path()).empty());
    EXPECT_FALSE(host.running);
}

// A file still being written is waited out: the try fails until the writer lets go.
TEST_F(FileMoves, BusyFileIsNotMovedUntilItIsLetGo) {
    const std::string source = watched.file("IMG_0001.CR2");
    const std::string target = destination.file("QZX0012345_1.CR2");
    // Busy is tested in two forms: a child holding the file open for writing, and a modification
    // time of now.
    for (const bool heldOpen : {true, false}) {
        SCOPED_TRACE(heldOpen ? "held open for writing by a child" : "modified just now");
        TempProgramFolder freshLog;
        ::unlink(target.c_str());
        WriteSettledFile(source, "raw");
        std::unique_ptr<ChildHoldingFile> writer;
        if (heldOpen) {
            writer = std::make_unique<ChildHoldingFile>(source, O_WRONLY | O_APPEND);
            ASSERT_TRUE(writer->opened());
        } else {
            timespec now {};
            ::clock_gettime(CLOCK_REALTIME, &now);
            SetTimes(source, now);
        }
        int failedTries = 0;
        (*ui).onSleep = [&](int ms) {
            // Each try pauses 10 and then 100 ms, so the second 100 ms pause follows the second
            // failed try. Only then is the file let go, and the third try succeeds.
            if (ms != 100 || ++failedTries != 2) return;
            // Two tries have failed; the file must still be where it was.
            EXPECT_TRUE(Exists(source));
            EXPECT_FALSE(Exists(target));
            if (writer) writer->letGo();
            else SetTimes(source, SettledTime);
        };

        EXPECT_TRUE(MoveFileWithRetry(host, "IMG_0001.CR2", "QZX0012345_1.CR2"));
        (*ui).onSleep = nullptr;

        EXPECT_EQ(failedTries, 2);
        // Only the two failed tries log a line; the successful third one adds none.
        EXPECT_EQ(LogTexts(), (Names{"Error moving IMG_0001.CR2, Count = 0", "Error moving IMG_0001.CR2, Count = 1"}));
        EXPECT_EQ(ReadFileBytes(target), "raw");
        EXPECT_FALSE(Exists(source));
        EXPECT_TRUE(host.running);
    }
}

// A catalog number is read from a label or typed: a new name that is not one plain file name
// must never move the file into another folder. Every try fails and the failure is reported.
TEST_F(FileMoves, NewNameThatIsNoPlainFileNameIsRefused) {
    TempDir outer;
    const std::string dest = outer.file("dest");
    ASSERT_EQ(::mkdir(dest.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(JoinPath(dest, "sub").c_str(), 0755), 0);
    host.destination = dest;
    // The names are a parent escape, a subfolder, "..", an empty name, and an eight-byte string
    // with an embedded NUL that a C call would cut short.
    const std::string newNames[] = {"../QZX0012345.CR2", "sub/QZX0012345.CR2", "..", "", std::string("QZX\0.CR2", 8)};
    for (const std::string& newName : newNames) {
        SCOPED_TRACE(newName);
        TempProgramFolder freshLog;
        // The previous name's failure stopped watching, so running is set again.
        host.running = true;
        Put(watched.path(), {"IMG_0001.CR2"});
        (*ui).expectMessage("Error moving file IMG_0001.CR2: " + SystemErrorText(EINVAL)).expectMessage();

        EXPECT_FALSE(MoveFileWithRetry(host, "IMG_0001.CR2", newName));

        EXPECT_EQ(ReadFileBytes(watched.file("IMG_0001.CR2")), "IMG_0001.CR2");
        EXPECT_EQ(AllEntries(outer.path()), Names{"dest"});
        EXPECT_EQ(AllEntries(dest), Names{"sub"});
        EXPECT_TRUE(AllEntries(JoinPath(dest, "sub")).empty());
        // Ten count lines plus the report show that every try was refused with EINVAL and none
        // reached the file system.
        EXPECT_EQ(LogTexts().size(), 11u);
        EXPECT_FALSE(host.running);
    }
}
