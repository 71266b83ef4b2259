#include <cerrno>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "FileSystem.h"
#include "Paths.h"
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
    for (const bool linkWay : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (linkWay ? ", by hard link" : ", by rename"));
            FileSystemTestHooks::PretendNoRefusingRename(linkWay);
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
            FileSystemTestHooks::PretendNoRefusingRename(false);
        }
    }
    TempDir dir;
    EXPECT_EQ(MoveFileNoReplace(dir.file("missing"), dir.file("x")), ENOENT);
}

TEST(MoveByCopy, KeepsBytesModeAndTimesAndLeavesNoTemporary) {
    for (const bool linkWay : {false, true}) {
        SCOPED_TRACE(linkWay ? "published by hard link" : "published by rename");
        FileSystemTestHooks::PretendNoRefusingRename(linkWay);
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
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_mtim.tv_sec, SettledTime.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, SettledTime.tv_nsec);
        FileSystemTestHooks::PretendNoRefusingRename(false);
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
