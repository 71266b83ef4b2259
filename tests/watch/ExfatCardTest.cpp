// Moves, writers and the clean-up on a real exFAT file system mounted through FUSE (exfat-fuse),
// as camera cards and large external drives are: it refuses the no-replace rename and hard
// links, and names differ only without regard to letter case. The image is attached to a loop
// device and mounted as fuseblk, which needs root and /dev/fuse; otherwise the tests are skipped
// with the reason.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "FileSystem.h"
#include "Misc.h"
#include "MoveFileWithRetry.h"
#include "Paths.h"
#include "RecordingUi.h"
#include "SecondInstance.h"
#include "Temporaries.h"
#include "WatchTestSupport.h"

namespace {

using Names = std::vector<std::string>;

// Runs a shell command with the system folders on the path; its exit status, and its output.
int Run(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = ::popen(("PATH=/usr/sbin:/sbin:$PATH " + command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = ::pclose(pipe);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return status;
}

// A fresh exFAT image of 32 MiB on a loop device, mounted through FUSE at a folder of its own;
// unmounted and detached at the end.
class ExfatCard {
public:
    ExfatCard() {
        if (::geteuid() != 0) {
            skip_ = "needs root to attach the image to a loop device and mount it as fuseblk";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            skip_ = "/dev/fuse cannot be used: " + SystemErrorText(errno);
            return;
        }
        std::string output;
        for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
            if (Run(std::string("command -v ") + tool, output) != 0) {
                skip_ = std::string(tool) + " is missing (packages exfatprogs, exfat-fuse, mount)";
                return;
            }
        }
        const std::string image = work_.file("card.img");
        mountPoint_ = work_.file("card");
        {
            const int fd = ::open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const bool sized = fd >= 0 && ::ftruncate(fd, 32 << 20) == 0;
            if (fd >= 0) ::close(fd);
            if (!sized || ::mkdir(mountPoint_.c_str(), 0755) != 0) {
                skip_ = "cannot make the image file";
                return;
            }
        }
        if (Run("mkfs.exfat -L CARD " + image, output) != 0) {
            skip_ = "mkfs.exfat failed: " + output;
            return;
        }
        if (Run("losetup --find --show " + image, output) != 0) {
            skip_ = "no loop device for the image: " + output;
            return;
        }
        loopDevice_ = output;
        if (Run("mount.exfat-fuse " + loopDevice_ + " " + mountPoint_, output) != 0) {
            skip_ = "mount.exfat-fuse was refused: " + output;
            return;
        }
        mounted_ = true;
    }
    ~ExfatCard() {
        std::string output;
        if (mounted_ && Run("umount " + mountPoint_, output) != 0) Run("umount -l " + mountPoint_, output);
        if (!loopDevice_.empty()) Run("losetup -d " + loopDevice_, output);
    }
    ExfatCard(const ExfatCard&) = delete;
    ExfatCard& operator=(const ExfatCard&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& skipReason() const { return skip_; }
    std::string makeFolder(const std::string& name) const {
        const std::string path = JoinPath(mountPoint_, name);
        ::mkdir(path.c_str(), 0755);
        return path;
    }

private:
    TempDir work_;
    std::string mountPoint_, loopDevice_, skip_;
    bool mounted_ = false;
};

class ExfatCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!card.mounted()) GTEST_SKIP() << "no exFAT card through FUSE: " << card.skipReason();
    }
    TempProgramFolder program;
    ScopedRecordingUi ui;
    TempDir disk;
    ExfatCard card;
};

}  // namespace

// The card really refuses both no-replace ways, so the reservation is what the moves below use.
TEST_F(ExfatCardTest, CardRefusesTheNoReplaceRenameAndHardLinks) {
    const std::string dcim = card.makeFolder("DCIM");
    WriteFileBytes(JoinPath(dcim, "a"), "a");
    errno = 0;
    const int renamed = ::renameat2(AT_FDCWD, JoinPath(dcim, "a").c_str(), AT_FDCWD, JoinPath(dcim, "b").c_str(), RENAME_NOREPLACE);
    const int renameErrno = errno;
    errno = 0;
    const int linked = ::link(JoinPath(dcim, "a").c_str(), JoinPath(dcim, "c").c_str());
    const int linkErrno = errno;
    std::cout << "on exFAT through FUSE: renameat2(RENAME_NOREPLACE) " << (renamed == 0 ? "works" : SystemErrorText(renameErrno))
              << ", link " << (linked == 0 ? "works" : SystemErrorText(linkErrno)) << "\n";
    EXPECT_NE(renamed, 0);
    EXPECT_NE(linked, 0);
}

TEST_F(ExfatCardTest, MovesOntoOffAndWithinTheCardNeverReplace) {
    const std::string dcim = card.makeFolder("DCIM");
    const std::string photos = card.makeFolder("Photos");
    const std::string bytes = PatternBytes(3 * 1024 * 1024 + 11, 5);
    FakeWatchHost host;

    // Disk to card, as a move to an external drive: by copy, published over a reservation.
    WriteSettledFile(disk.file("IMG_0001.CR2"), bytes);
    host.watched = disk.path();
    host.destination = photos;
    EXPECT_TRUE(MoveFileWithRetry(host, "IMG_0001.CR2", "QZX0012345_1.CR2"));
    EXPECT_EQ(AllEntries(photos), Names{"QZX0012345_1.CR2"});
    EXPECT_TRUE(ReadFileBytes(JoinPath(photos, "QZX0012345_1.CR2")) == bytes);
    EXPECT_TRUE(AllEntries(disk.path()).empty());

    // Card to disk, the camera card as the watched folder.
    WriteSettledFile(JoinPath(dcim, "IMG_0002.JPG"), "photo 2");
    host.watched = dcim;
    host.destination = disk.path();
    EXPECT_TRUE(MoveFileWithRetry(host, "IMG_0002.JPG", "QZX0012346.JPG"));
    EXPECT_EQ(ReadFileBytes(disk.file("QZX0012346.JPG")), "photo 2");
    EXPECT_TRUE(AllEntries(dcim).empty());

    // Within the card (Rename Only): a free name, and a change of letter case only.
    WriteSettledFile(JoinPath(dcim, "IMG_0003.JPG"), "photo 3");
    host.mode = WatchMode::RenameOnly;
    EXPECT_TRUE(MoveFileWithRetry(host, "IMG_0003.JPG", "QZX0012347.JPG"));
    EXPECT_TRUE(MoveFileWithRetry(host, "QZX0012347.JPG", "qzx0012347.jpg"));
    EXPECT_EQ(AllEntries(dcim), Names{"qzx0012347.jpg"});
    EXPECT_EQ(ReadFileBytes(JoinPath(dcim, "qzx0012347.jpg")), "photo 3");
    EXPECT_TRUE(host.running);
    EXPECT_TRUE(LogTexts().empty());

    // A taken name, in the same or other letter case, is refused by every way.
    WriteSettledFile(JoinPath(dcim, "IMG_0004.JPG"), "photo 4");
    WriteSettledFile(disk.file("IMG_0005.JPG"), "photo 5");
    const struct {
        const char* label;
        std::string source, target;
    } refused[] = {
        {"within the card, same name", JoinPath(dcim, "IMG_0004.JPG"), JoinPath(dcim, "qzx0012347.jpg")},
        {"within the card, other case", JoinPath(dcim, "IMG_0004.JPG"), JoinPath(dcim, "QZX0012347.JPG")},
        {"onto the card, other case", disk.file("IMG_0005.JPG"), JoinPath(photos, "qzx0012345_1.cr2")},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(MoveFileNoReplace(c.source, c.target), EEXIST);
        EXPECT_TRUE(Exists(c.source));
    }
    EXPECT_EQ(ReadFileBytes(JoinPath(dcim, "qzx0012347.jpg")), "photo 3");
    EXPECT_TRUE(ReadFileBytes(JoinPath(photos, "QZX0012345_1.CR2")) == bytes);
    EXPECT_EQ(AllEntries(dcim), (Names{"IMG_0004.JPG", "qzx0012347.jpg"}));
    EXPECT_EQ(AllEntries(photos), Names{"QZX0012345_1.CR2"});
}

TEST_F(ExfatCardTest, WritersAndTheCleanUpWorkOnTheCard) {
    const std::string folder = card.makeFolder("Output");
    const std::string csv = JoinPath(folder, "Images.csv");
    EXPECT_TRUE(WTTF(UTF8String("header\r\n"), csv, true));  // the first CSV
    EXPECT_TRUE(WTTF(UTF8String("row 1\r\n"), csv, false));
    EXPECT_EQ(ReadFileBytes(csv), "header\r\nrow 1\r\n");
    EXPECT_TRUE(WTTF(UTF8String("header\r\nrow 2\r\n"), csv, true));  // a rewrite
    EXPECT_EQ(ReadFileBytes(csv), "header\r\nrow 2\r\n");
    EXPECT_TRUE(WSTF(std::string("<x:xmpmeta/>\0", 13), JoinPath(folder, "QZX0012345.xmp"), true));
    EXPECT_EQ(ReadFileBytes(JoinPath(folder, "QZX0012345.xmp")), std::string("<x:xmpmeta/>\0", 13));
    EXPECT_EQ(AllEntries(folder), (Names{"Images.csv", "QZX0012345.xmp"}));

    // A killed writer's leftover goes; one still being written stays.
    WriteFileBytes(JoinPath(folder, ".quenwick-new-AbC123"), "half");
    HiddenTemporary writing(folder, MoveTemporaryPrefix);
    ASSERT_GE(writing.fd(), 0);
    EXPECT_EQ(RemoveStaleTemporaries(folder), 1);
    EXPECT_EQ(AllEntries(folder).size(), 3u);
    EXPECT_TRUE(Exists(writing.path()));
}

// Where the card refuses both no-replace ways, a move killed between reserving the name and
// renaming over it leaves the reservation under the catalog number, empty or holding its mark.
// The next start's clean-up knows it by its note or its content and removes it (with the note
// and the copy's temporary), never a file of the operator's, and the photo then gets its own
// name, whole.
TEST_F(ExfatCardTest, AMoveKilledAfterReservingTheNameLeavesNothingAfterTheNextStart) {
    const std::string dcim = card.makeFolder("DCIM");
    const std::string photos = card.makeFolder("Photos");
    const std::string bytes = PatternBytes(256 * 1024 + 5, 9);
    // The operator's own files: an empty one and one that holds the mark and more.
    WriteSettledFile(JoinPath(photos, "QZX0099999.JPG"), "");
    WriteSettledFile(JoinPath(photos, "QZX0099998.JPG"), std::string(ReservationMark) + "x");
    const struct {
        const char* label;
        std::string watched;
        bool marked;    // the kill came after the reservation got its mark
        int leftovers;  // the reservation, its note, and the copy's temporary of a move from the disk
    } cases[] = {
        {"within the card, still empty", dcim, false, 2},
        {"within the card, marked", dcim, true, 2},
        {"from the disk onto the card, still empty", disk.path(), false, 3},
        {"from the disk onto the card, marked", disk.path(), true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string photo = JoinPath(c.watched, "IMG_0001.JPG");
        const std::string target = JoinPath(photos, "QZX0012345.JPG");
        WriteSettledFile(photo, bytes);
        ASSERT_TRUE(KilledDuring([&] {
            FileSystemTestHooks::DuringReservation([&](bool marked) {
                if (marked == c.marked) ::raise(SIGKILL);
            });
            MoveFileNoReplace(photo, target);
        }));
        // What the kill left under the number.
        EXPECT_EQ(ReadFileBytes(target), c.marked ? std::string(ReservationMark) : std::string());

        // The next start, then the photo's move.
        EXPECT_EQ(RemoveStaleTemporaries(photos), c.leftovers);
        EXPECT_EQ(AllEntries(photos), (Names{"QZX0099998.JPG", "QZX0099999.JPG"}));
        FakeWatchHost host;
        host.watched = c.watched;
        host.destination = photos;
        EXPECT_TRUE(MoveFileWithRetry(host, "IMG_0001.JPG", "QZX0012345.JPG"));
        EXPECT_TRUE(ReadFileBytes(target) == bytes);
        EXPECT_FALSE(Exists(photo));
        EXPECT_EQ(ReadFileBytes(JoinPath(photos, "QZX0099999.JPG")), "");
        EXPECT_EQ(ReadFileBytes(JoinPath(photos, "QZX0099998.JPG")), std::string(ReservationMark) + "x");
        ASSERT_EQ(::unlink(target.c_str()), 0);
    }
}

// A photo moved within the card, killed right after it took its name over the reservation: the
// next start's clean-up leaves it there, an empty file as well as one of five bytes.
TEST_F(ExfatCardTest, AMoveKilledRightAfterTheRenameKeepsTheFileAtTheNextStart) {
    const std::string dcim = card.makeFolder("DCIM");
    for (const std::string bytes : {"", "photo"}) {
        SCOPED_TRACE(bytes.empty() ? "an empty file" : "a file of five bytes");
        const std::string photo = JoinPath(dcim, "IMG_0001.JPG");
        const std::string target = JoinPath(dcim, "QZX0012345.JPG");
        WriteSettledFile(photo, bytes);
        ASSERT_TRUE(KilledDuring([&] {
            FileSystemTestHooks::AfterRenameOverReservation([] { ::raise(SIGKILL); });
            MoveFileNoReplace(photo, target);
        }));

        EXPECT_EQ(RemoveStaleTemporaries(dcim), 0);
        EXPECT_EQ(AllEntries(dcim), Names{"QZX0012345.JPG"});
        EXPECT_EQ(ReadFileBytes(target), bytes);
        ASSERT_EQ(::unlink(target.c_str()), 0);
    }
}

// A second instance starts while the first moves a photo off the card: its clean-up of the card
// and the disk, run at each step of the source's set-aside on the card (given back over a
// reservation there when it changed), takes nothing, and the photo stays whole. The card's
// file system keeps the locks of both instances apart.
TEST_F(ExfatCardTest, ASecondInstancesCleanUpAtEachStepOfAMoveOffTheCardTakesNothing) {
    const std::string dcim = card.makeFolder("DCIM");
    int runs = 0;
    for (const auto& point : Points) {
        for (const Change change : {Change::None, Change::Appended}) {
            SCOPED_TRACE(std::string("B starts at: ") + point.name + ChangeNames[static_cast<int>(change)]);
            // The copy's publication on the disk reserves no name; only a changed source is put back.
            if (point.step >= ReservationEmpty && (point.occurrence == 1 || change == Change::None)) continue;
            const SecondInstancePoint atPutBack{point.step, 1, point.name};
            TempDir to;
            EXPECT_TRUE(RaceACleanUpAgainstAMove(dcim, to.path(), point.step >= ReservationEmpty ? atPutBack : point, change));
            ++runs;
            for (const std::string& name : AllEntries(dcim)) ::unlink(JoinPath(dcim, name).c_str());
        }
    }
    EXPECT_EQ(runs, 2 * 5 + 2);
    EXPECT_TRUE(LogTexts().empty());
}
