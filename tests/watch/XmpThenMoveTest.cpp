// Renaming writes a photo's XMP and then moves the photo and its sidecar at once: the writes
// must not make either look busy to the move, and the photo keeps its capture time.
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "CompanionFiles.h"
#include "FileSystem.h"
#include "Globals.h"
#include "MoveFileWithRetry.h"
#include "OutputTestSupport.h"
#include "Paths.h"
#include "RecordingUi.h"
#include "WatchTestSupport.h"
#include "Xmp.h"
#include "XmpLayout.h"

namespace {

// An access time other than the modification time, so that a swap of the two shows.
constexpr timespec SettledAccess{1700000500, 987654321};

void SetAccessAndModification(const std::string& path, timespec atime, timespec mtime) {
    const timespec times[2] = {atime, mtime};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

struct Times {
    timespec atime{}, mtime{};
};

Times TimesOnDisk(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_atim, st.st_mtim};
}

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

TEST(XmpThenMove, WrittenPhotoAndSidecarKeepTheirTimesAndMoveOnTheFirstTry) {
    // An earlier sidecar with times of its own, as a first pass over the photo left it.
    constexpr timespec EarlierSidecar{1700000900, 5};
    const struct {
        const char* label;
        bool photoHasPacket;
        bool sidecarExists;
    } cases[] = {
        {"new packet, new sidecar", false, false},
        {"packet and sidecar updated", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempProgramFolder program;
        TempDir watched, destination;
        ScopedRecordingUi ui;
        RenameList.clear();
        ResetFieldTable();
        FakeOutputHost output;
        output.watched = watched.path();
        output.sidecar = true;
        output.fill(0, "QZX0012345");
        output.fill(2, "Smith & Jones");
        FakeWatchHost watch;
        watch.watched = watched.path();
        watch.destination = destination.path();

        std::string jpeg = MakeJpeg({});
        if (c.photoHasPacket)
            jpeg = InsertSegmentAfterFirst(jpeg, 0xE1, BuildNewXmpPayload({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"}}));
        const std::string photo = watched.file("IMG_0001.jpg");
        const std::string sidecar = watched.file("IMG_0001.xmp");
        WriteFileBytes(photo, jpeg);
        SetAccessAndModification(photo, SettledAccess, SettledTime);
        if (c.sidecarExists) {
            WriteFileBytes(sidecar, BuildNewSidecarText({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"}}));
            SetAccessAndModification(sidecar, EarlierSidecar, EarlierSidecar);
        }

        ASSERT_TRUE(WriteXmp(output, photo));
        const Times photoTimes = TimesOnDisk(photo);  // before a read of ours moves the access time
        ASSERT_NE(ReadFileBytes(photo), jpeg);        // the packet really went in
        EXPECT_TRUE(Same(photoTimes.mtime, SettledTime));
        EXPECT_TRUE(Same(photoTimes.atime, SettledAccess));
        // A sidecar written anew takes its photo's times; an updated one keeps its own.
        const Times sidecarTimes = TimesOnDisk(sidecar);
        EXPECT_TRUE(Same(sidecarTimes.mtime, c.sidecarExists ? EarlierSidecar : SettledTime));
        EXPECT_FALSE(IsFileBusy(photo));
        EXPECT_FALSE(IsFileBusy(sidecar));

        ui->sleeps.clear();
        EXPECT_TRUE(MoveFileWithRetry(watch, "IMG_0001.jpg", "QZX0012345.jpg"));
        AddRenameRecord(RenameList, {"IMG_0001", "QZX0012345", ""});
        MoveCompanionFiles(watch);

        // One try each: the 10 ms pause before it and no pause after a failure.
        EXPECT_EQ(ui->sleeps, (std::vector<int>{10, 10}));
        for (const std::string& line : LogTexts()) EXPECT_EQ(line.find("Error moving"), std::string::npos) << line;
        EXPECT_EQ(ListFolderFiles(destination.path()), (std::vector<std::string>{"QZX0012345.jpg", "QZX0012345.xmp"}));
        EXPECT_TRUE(ListFolderFiles(watched.path()).empty());
        EXPECT_TRUE(watch.running);
        RenameList.clear();
    }
}

// The writer and the companion move agree on which XMP file is the photo's own: with sidecar
// output off both drop only that one, and a raw developer's sidecar travels with its raw file.
TEST(XmpThenMove, WithSidecarsOffOnlyThePhotosOwnSidecarIsDropped) {
    TempProgramFolder program;
    TempDir watched, destination;
    ScopedRecordingUi ui;
    RenameList.clear();
    ResetFieldTable();
    FakeOutputHost output;
    output.watched = watched.path();
    output.sidecar = false;
    output.fill(0, "QZX0012345");
    FakeWatchHost watch;
    watch.watched = watched.path();
    watch.destination = destination.path();
    watch.sidecar = false;
    WriteSettledFile(watched.file("IMG_0001.jpg"), MakeJpeg({}));
    for (const char* name : {"IMG_0001.xmp", "IMG_0001.CR2", "IMG_0001.CR2.xmp", "IMG_0002.xmp"})
        WriteSettledFile(watched.file(name), name);

    ASSERT_TRUE(WriteXmp(output, watched.file("IMG_0001.jpg")));
    EXPECT_EQ(ListFolderFiles(watched.path()),
              (std::vector<std::string>{"IMG_0001.CR2", "IMG_0001.CR2.xmp", "IMG_0001.jpg", "IMG_0002.xmp"}));
    // An own sidecar that turns up after the write is dropped by the move in the same way.
    WriteSettledFile(watched.file("IMG_0001.xmp"), "late");
    EXPECT_TRUE(MoveFileWithRetry(watch, "IMG_0001.jpg", "QZX0012345.jpg"));
    AddRenameRecord(RenameList, {"IMG_0001", "QZX0012345", ""});
    MoveCompanionFiles(watch);

    EXPECT_EQ(ListFolderFiles(destination.path()),
              (std::vector<std::string>{"QZX0012345.CR2", "QZX0012345.CR2.xmp", "QZX0012345.jpg"}));
    EXPECT_EQ(ReadFileBytes(destination.file("QZX0012345.CR2.xmp")), "IMG_0001.CR2.xmp");
    EXPECT_EQ(ListFolderFiles(watched.path()), std::vector<std::string>{"IMG_0002.xmp"});
    EXPECT_EQ(ui->sleeps, (std::vector<int>{10, 10, 10}));  // one try for each file moved
    EXPECT_TRUE(watch.running);
    RenameList.clear();
}
