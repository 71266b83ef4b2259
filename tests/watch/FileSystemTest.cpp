#include <cerrno>
#include <chrono>
#include <future>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "FileSystem.h"
#include "Paths.h"
#include "PretendFileSystem.h"
#include "SetAside.h"
#include "Temporaries.h"
#include "WatchTestSupport.h"

using Names = std::vector<std::string>;

TEST(MatchesNamePattern, StarAndQuestionMarkIgnoringLetterCase) {
    const struct {
        const char* name;
        const char* pattern;
        bool match;
    } cases[] = {
        {"A.JPG", "*.jpg", true},  {"a.jpg.jpg", "*.jpg", true}, {"a.jpeg", "*.jpg", false},
        {".jpg", "*.jpg", true},   {"anything", "*", true},      {"", "*", true},
        {"x1.cr2", "x?.CR2", true}, {"x.cr2", "x?.cr2", false},  {"IMG_0001.xmp", "IMG*0001*", true},
        {"\xc3\xa4.jpg", "\xc3\x84.jpg", false},  // only ASCII letters fold
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchesNamePattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

class FolderListing : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"b.jpg", "a.jpg", "A.JPG", "C.Jpg", "_under.jpg", "notes.txt", ".hidden.jpg", ".x"})
            WriteSettledFile(dir.file(name), name);
        ASSERT_EQ(::mkdir(dir.file("sub.jpg").c_str(), 0755), 0);
        ASSERT_EQ(::symlink("b.jpg", dir.file("link.jpg").c_str()), 0);
        ASSERT_EQ(::mkfifo(dir.file("x.jpg").c_str(), 0644), 0);
    }
    TempDir dir;
};

TEST_F(FolderListing, OnlyRegularVisibleFilesInCaseInsensitiveOrder) {
    // Upper-cased, "_" sorts after the letters; "A.JPG" and "a.jpg" tie and fall back to bytes.
    EXPECT_EQ(ListFolderFiles(dir.path(), "*.jpg"), (Names{"A.JPG", "a.jpg", "b.jpg", "C.Jpg", "_under.jpg"}));
    EXPECT_EQ(ListFolderFiles(dir.path()), (Names{"A.JPG", "a.jpg", "b.jpg", "C.Jpg", "notes.txt", "_under.jpg"}));
    EXPECT_EQ(ListFolderFiles(dir.path(), "*.JPG"), ListFolderFiles(dir.path(), "*.jpg"));
}

TEST_F(FolderListing, MissingFolderIsEmpty) {
    EXPECT_TRUE(ListFolderFiles(dir.file("gone")).empty());
    EXPECT_TRUE(ListFolderFiles(dir.file("notes.txt")).empty());
}

TEST_F(FolderListing, ExistsIgnoresLetterCase) {
    EXPECT_TRUE(FileExistsNoCase(dir.path(), "NOTES.TXT"));
    EXPECT_TRUE(FileExistsNoCase(dir.path(), "c.jpg"));
    EXPECT_TRUE(FileExistsNoCase(dir.path(), "sub.jpg"));  // any entry takes the name
    EXPECT_FALSE(FileExistsNoCase(dir.path(), "notes.tx"));
    EXPECT_FALSE(FileExistsNoCase(dir.file("gone"), "notes.txt"));
}

// A same-disk move: every case either moves the file whole or leaves both files as they were.
TEST(MoveFileNoReplace, NeverReplacesAFileOfTheSameNameInAnyLetterCase) {
    const struct {
        const char* label;
        const char* present;  // already in the target folder, or nullptr
        bool sameFolder;
        const char* target;
        int error;
    } cases[] = {
        {"free name", nullptr, false, "QZX0012345.jpg", 0},
        {"same name taken", "QZX0012345.jpg", false, "QZX0012345.jpg", EEXIST},
        {"other case taken", "qzx0012345.JPG", false, "QZX0012345.jpg", EEXIST},
        {"case-only rename in place", nullptr, true, "img_0001.JPG", 0},
        {"onto itself", nullptr, true, "IMG_0001.jpg", EEXIST},
    };
    for (const PublishWay way : AllPublishWays) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + ", " + WayName(way));
            PretendFileSystem pretend(way);
            TempDir from, to;
            const std::string targetFolder = c.sameFolder ? from.path() : to.path();
            WriteSettledFile(from.file("IMG_0001.jpg"), "photo");
            if (c.present) WriteSettledFile(JoinPath(targetFolder, c.present), "older");
            EXPECT_EQ(MoveFileNoReplace(from.file("IMG_0001.jpg"), JoinPath(targetFolder, c.target)), c.error);
            if (c.error == 0) {
                EXPECT_EQ(ReadFileBytes(JoinPath(targetFolder, c.target)), "photo");
                EXPECT_EQ(ListFolderFiles(from.path()), c.sameFolder ? Names{c.target} : Names{});
            } else {
                EXPECT_EQ(ReadFileBytes(from.file("IMG_0001.jpg")), "photo");
                if (c.present) {
                    EXPECT_EQ(ReadFileBytes(JoinPath(targetFolder, c.present)), "older");
                }
                EXPECT_EQ(AllEntries(targetFolder).size(), 1u);
            }
        }
    }
    TempDir dir;
    EXPECT_EQ(MoveFileNoReplace(dir.file("missing"), dir.file("x")), ENOENT);
}

TEST(MoveByCopy, KeepsBytesModeAndTimesAndLeavesNoTemporary) {
    for (const PublishWay way : AllPublishWays) {
        SCOPED_TRACE(WayName(way));
        PretendFileSystem pretend(way);
        TempDir from, to;
        const std::string bytes = PatternBytes(3 * 1024 * 1024 + 17, 1);  // several copy buffers
        WriteFileBytes(from.file("IMG_0001.CR2"), bytes);
        ASSERT_EQ(::chmod(from.file("IMG_0001.CR2").c_str(), 0640), 0);
        SetTimes(from.file("IMG_0001.CR2"), SettledTime);

        ASSERT_EQ(MoveByCopy(from.file("IMG_0001.CR2"), to.file("QZX0012345_1.CR2")), 0);
        EXPECT_FALSE(Exists(from.file("IMG_0001.CR2")));
        EXPECT_EQ(AllEntries(to.path()), Names{"QZX0012345_1.CR2"});
        EXPECT_TRUE(ReadFileBytes(to.file("QZX0012345_1.CR2")) == bytes);
        struct stat st {};
        ASSERT_EQ(::stat(to.file("QZX0012345_1.CR2").c_str(), &st), 0);
        if (way != PublishWay::Reservation) {
            EXPECT_EQ(st.st_mode & 07777, 0640u);  // where the file system allows mode changes
        }
        EXPECT_EQ(st.st_mtim.tv_sec, SettledTime.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, SettledTime.tv_nsec);
    }
}

TEST(MoveByCopy, FailureLeavesSourceWholeAndTargetFolderEmpty) {
    const std::string bytes = PatternBytes(2 * 1024 * 1024 + 5, 2);
    const struct {
        const char* label;
        std::int64_t failAfter;
        const char* present;
        int error;
    } cases[] = {
        {"fails before the first byte", 0, nullptr, EIO},
        {"fails inside the second buffer", 1024 * 1024 + 3, nullptr, EIO},
        {"fails one byte short", static_cast<std::int64_t>(bytes.size()) - 1, nullptr, EIO},
        {"name taken in other letter case", -1, "qzx0012345_1.cr2", EEXIST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir from, to;
        WriteSettledFile(from.file("IMG_0001.CR2"), bytes);
        if (c.present) WriteSettledFile(to.file(c.present), "older");
        FileSystemTestHooks::FailCopyAfterBytes(c.failAfter);
        EXPECT_EQ(MoveByCopy(from.file("IMG_0001.CR2"), to.file("QZX0012345_1.CR2")), c.error);
        FileSystemTestHooks::FailCopyAfterBytes(-1);
        EXPECT_TRUE(ReadFileBytes(from.file("IMG_0001.CR2")) == bytes);
        EXPECT_EQ(AllEntries(to.path()), c.present ? Names{c.present} : Names{});
    }
}

TEST(MoveByCopy, SourceThatChangesWhileCopiedIsNotRemoved) {
    TempDir from, to;
    const std::string path = from.file("IMG_0001.CR2");
    WriteSettledFile(path, "first part");
    FileSystemTestHooks::BeforeCopyCheck([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_EQ(::write(fd, " and more", 9), 9);
        ::close(fd);
    });
    EXPECT_EQ(MoveByCopy(path, to.file("QZX0012345_1.CR2")), EBUSY);
    FileSystemTestHooks::BeforeCopyCheck(nullptr);
    EXPECT_EQ(ReadFileBytes(path), "first part and more");
    EXPECT_TRUE(AllEntries(to.path()).empty());
}

// An editor saving a sidecar (temp and rename) or a writer appending after the copy was checked:
// the path no longer names what was copied, so the source stays and the next try moves it.
TEST(MoveByCopy, SourceReplacedOrGrownAfterTheCheckStaysForTheNextTry) {
    const struct {
        const char* label;
        void (*change)(const std::string& path);
        const char* after;
    } cases[] = {
        {"saved over by temp and rename",
         [](const std::string& path) {
             // Same size and times as the old version: only the file's identity tells them apart.
             WriteSettledFile(path + ".new", "version 2");
             ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
         },
         "version 2"},
        {"bytes appended",
         [](const std::string& path) {
             const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
             ASSERT_EQ(::write(fd, " and more", 9), 9);
             ::close(fd);
         },
         "version 1 and more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir from, to;
        const std::string path = from.file("IMG_0001.xmp");
        const std::string target = to.file("QZX0012345_1.xmp");
        WriteSettledFile(path, "version 1");
        FileSystemTestHooks::BeforeSourceRemoval([&] { c.change(path); });
        EXPECT_EQ(MoveByCopy(path, target), EBUSY);
        FileSystemTestHooks::BeforeSourceRemoval(nullptr);
        EXPECT_EQ(ReadFileBytes(path), c.after);
        EXPECT_TRUE(AllEntries(to.path()).empty());  // the published copy was taken back

        EXPECT_EQ(MoveByCopy(path, target), 0);  // the next try
        EXPECT_EQ(ReadFileBytes(target), c.after);
        EXPECT_FALSE(Exists(path));
    }
}

// The source is set aside under a hidden name, checked there and deleted: a writer between the
// check and the delete never loses its bytes. A version saved over the path is a new file that
// stays under the name; a writer that holds the file open keeps it, and the try fails.
TEST(MoveByCopy, WriterBetweenTheCheckAndTheDeleteLosesNothing) {
    const struct {
        const char* label;
        bool holdOpen;     // the writer had the file open before the move
        int result;
        const char* left;  // under the source's name afterwards
        const char* moved; // in the target folder afterwards, or nothing
    } cases[] = {
        {"a version saved over the path (temp and rename)", false, 0, "version 2", "version 1"},
        {"a writer holding the file open appends", true, EBUSY, "version 1 and more", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir from, to;
        const std::string path = from.file("IMG_0001.CR2");
        const std::string target = to.file("QZX0012345_1.CR2");
        WriteSettledFile(path, "version 1");
        const int writer = c.holdOpen ? ::open(path.c_str(), O_WRONLY | O_APPEND) : -1;
        int hookRuns = 0;
        FileSystemTestHooks::BeforeSourceDelete([&] {
            ++hookRuns;
            if (c.holdOpen) {
                ASSERT_EQ(::write(writer, " and more", 9), 9);
                return;
            }
            WriteSettledFile(path + ".new", "version 2");
            ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
        });
        EXPECT_EQ(MoveByCopy(path, target), c.result);
        FileSystemTestHooks::BeforeSourceDelete(nullptr);
        EXPECT_EQ(hookRuns, 1);  // the bytes came between the check and the delete
        if (c.holdOpen) ::close(writer);  // the writer lets go
        EXPECT_EQ(AllEntries(from.path()), Names{"IMG_0001.CR2"});
        EXPECT_EQ(ReadFileBytes(path), c.left);
        EXPECT_EQ(AllEntries(to.path()), c.moved ? Names{"QZX0012345_1.CR2"} : Names{});
        if (c.moved) {
            EXPECT_EQ(ReadFileBytes(target), c.moved);
            continue;
        }
        EXPECT_EQ(MoveByCopy(path, target), 0);  // the next try takes the whole file
        EXPECT_EQ(ReadFileBytes(target), c.left);
        EXPECT_TRUE(AllEntries(from.path()).empty());
    }
}

// An editor that had the photo open before the move rewrites it in place (same size: only the
// time tells) and closes it while the source is set aside and checked: between the look at the
// open source and the set-aside's own check, or between the lease and the comparison. The edit
// goes back with the source every time, and the next try moves it.
TEST(MoveByCopy, AnEditWrittenAndClosedDuringTheFinalCheckGoesBackWithTheSource) {
    enum class At { PlaceholderMade, NoteWritten, LeaseTaken };
    const struct {
        const char* label;
        At at;
    } cases[] = {
        {"set-aside placeholder made", At::PlaceholderMade},
        {"set-aside note written", At::NoteWritten},
        {"read lease taken", At::LeaseTaken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir from, to;
        const std::string path = from.file("IMG_0001.CR2");
        const std::string target = to.file("QZX0012345_1.CR2");
        WriteSettledFile(path, "version 1");
        int editor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(editor, 0);
        int edits = 0;
        const auto edit = [&] {
            if (editor < 0) return;
            ++edits;
            ASSERT_EQ(::pwrite(editor, "VERSION 2", 9, 0), 9);
            ::close(editor);
            editor = -1;
        };
        FileSystemTestHooks::DuringSetAside([&](SetAsideStep step) {
            if ((step == SetAsideStep::PlaceholderMade && c.at == At::PlaceholderMade) ||
                (step == SetAsideStep::NoteWritten && c.at == At::NoteWritten))
                edit();
        });
        FileSystemTestHooks::DuringFinalCheck([&] {
            if (c.at == At::LeaseTaken) edit();
        });
        EXPECT_EQ(MoveByCopy(path, target), EBUSY);
        FileSystemTestHooks::DuringSetAside(nullptr);
        FileSystemTestHooks::DuringFinalCheck(nullptr);
        EXPECT_EQ(edits, 1);
        EXPECT_EQ(AllEntries(from.path()), Names{"IMG_0001.CR2"});
        EXPECT_EQ(ReadFileBytes(path), "VERSION 2");
        EXPECT_EQ(AllEntries(to.path()), Names{});

        EXPECT_EQ(MoveByCopy(path, target), 0);  // the next try
        EXPECT_EQ(ReadFileBytes(target), "VERSION 2");
        EXPECT_TRUE(AllEntries(from.path()).empty());
    }
}

// An editor showing the photo opens it to save while the set-aside has passed its checks: the
// open breaks the mover's read lease and waits (here: is refused, being non-blocking) until the
// mover lets go. The set-aside must then go back, so the save that follows lands in the photo.
TEST(MoveByCopy, AWriterOpeningTheSourceDuringTheFinalCheckSendsItBack) {
    TempDir from, to;
    const std::string path = from.file("IMG_0001.CR2");
    const std::string target = to.file("QZX0012345_1.CR2");
    WriteSettledFile(path, "version 1");
    const int viewer = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);  // readers leave the lease be
    ASSERT_GE(viewer, 0);
    const std::string reopen = "/proc/self/fd/" + std::to_string(viewer);
    int refused = 0;
    FileSystemTestHooks::BeforeSourceDelete([&] {
        const int fd = ::open(reopen.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        if (fd < 0 && errno == EWOULDBLOCK) ++refused;
    });
    const int result = MoveByCopy(path, target);
    FileSystemTestHooks::BeforeSourceDelete(nullptr);
    ASSERT_EQ(refused, 1) << "no read lease held at the final check";
    EXPECT_EQ(result, EBUSY);
    // The save, once the mover let go.
    const int editor = ::open(reopen.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(editor, 0);
    ASSERT_EQ(::pwrite(editor, "VERSION 2", 9, 0), 9);
    ::close(editor);
    ::close(viewer);
    EXPECT_EQ(AllEntries(from.path()), Names{"IMG_0001.CR2"});
    EXPECT_EQ(ReadFileBytes(path), "VERSION 2");
    EXPECT_EQ(AllEntries(to.path()), Names{});
}

// A destination made read-only during the copy fails the try; its copy goes with it where the
// folder's mode may be changed, and the folder keeps its mode.
TEST(MoveByCopy, CopyInAFolderMadeReadOnlyMeanwhileIsRemoved) {
    TempDir from, to;
    const std::string path = from.file("IMG_0001.CR2");
    WriteSettledFile(path, "photo");
    FileSystemTestHooks::BeforeCopyCheck([&] { ASSERT_EQ(::chmod(to.path().c_str(), 0555), 0); });
    {
        PermissionBitsHold hold;
        EXPECT_EQ(MoveByCopy(path, to.file("QZX0012345_1.CR2")), EACCES);
    }
    FileSystemTestHooks::BeforeCopyCheck(nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(to.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0555u);
    ::chmod(to.path().c_str(), 0755);
    EXPECT_TRUE(AllEntries(to.path()).empty());
    EXPECT_EQ(ReadFileBytes(path), "photo");
}

// A FIFO, a link or a folder put in place of a listed file is refused at once, never waited on.
TEST(MoveByCopy, SourceThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const struct {
        const char* label;
        int (*make)(const std::string& path);
        int error;
    } cases[] = {
        {"FIFO", [](const std::string& path) { return ::mkfifo(path.c_str(), 0644); }, EINVAL},
        {"symbolic link", [](const std::string& path) { return ::symlink("IMG_0001.jpg", path.c_str()); }, ELOOP},
        {"folder", [](const std::string& path) { return ::mkdir(path.c_str(), 0755); }, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir from, to;
        const std::string path = from.file("IMG_0001.CR2");
        ASSERT_EQ(c.make(path), 0);
        auto move = std::async(std::launch::async, [&] { return MoveByCopy(path, to.file("QZX0012345_1.CR2")); });
        if (move.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the move waits on its source";
            const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);  // lets a waiting FIFO open return
            if (writer >= 0) ::close(writer);
        }
        EXPECT_EQ(move.get(), c.error);
        EXPECT_TRUE(Exists(path));
        EXPECT_TRUE(AllEntries(to.path()).empty());
    }
}

// A target folder that can be written but not listed: a file there whose name differs only in
// letter case cannot be ruled out, so no way of moving goes ahead.
TEST(MoveFileNoReplace, TargetFolderThatCannotBeListedRefusesTheMove) {
    for (const bool byCopy : {false, true}) {
        for (const PublishWay way : AllPublishWays) {
            SCOPED_TRACE(std::string(byCopy ? "by copy, " : "same disk, ") + WayName(way));
            PretendFileSystem pretend(way);
            TempDir from, to;
            const std::string source = from.file("IMG_0001.CR2");
            const std::string target = to.file("QZX0012345.CR2");
            WriteSettledFile(source, "photo");
            WriteSettledFile(to.file("qzx0012345.cr2"), "older");
            ASSERT_EQ(::chmod(to.path().c_str(), 0333), 0);
            {
                PermissionBitsHold hold;
                ASSERT_FALSE(CanList(to.path()));
                EXPECT_EQ(byCopy ? MoveByCopy(source, target) : MoveFileNoReplace(source, target), FolderNotListable);
            }
            ASSERT_EQ(::chmod(to.path().c_str(), 0755), 0);
            EXPECT_EQ(ReadFileBytes(source), "photo");
            EXPECT_EQ(AllEntries(to.path()), Names{"qzx0012345.cr2"});
        }
    }
    EXPECT_EQ(MoveErrorText(FolderNotListable, "/media/card/DCIM"),
              "Cannot list the folder /media/card/DCIM to rule out a file of that name in other letter case");
    EXPECT_EQ(MoveErrorText(EEXIST, "/media/card/DCIM"), SystemErrorText(EEXIST));
}

TEST(IsFileBusy, OpenForWritingOrJustChangedIsBusy) {
    TempDir dir;
    const std::string path = dir.file("IMG_0001.CR2");
    WriteSettledFile(path, "raw");
    EXPECT_FALSE(IsFileBusy(path));
    {
        ChildHoldingFile reader(path, O_RDONLY);
        ASSERT_TRUE(reader.opened());
        EXPECT_FALSE(IsFileBusy(path));  // readers do not hold a file up
    }
    {
        ChildHoldingFile writer(path, O_WRONLY | O_APPEND);
        ASSERT_TRUE(writer.opened());
        EXPECT_TRUE(IsFileBusy(path));
        writer.letGo();
        EXPECT_FALSE(IsFileBusy(path));
    }
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    SetTimes(path, now);
    EXPECT_TRUE(IsFileBusy(path));
    EXPECT_FALSE(IsFileBusy(dir.file("missing")));
}
