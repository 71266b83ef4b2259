// The busy test takes a file changed within the last second for one still being written, except
// when it is exactly as our own write left it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileSystem.h"
#include "OwnWrites.h"
#include "TempDir.h"

TEST(OwnWrites, OnlyTheStateOurWriteLeftCountsAsSettled) {
    TempDir dir;
    const std::string ours = dir.file("IMG_0001.jpg");
    const std::string theirs = dir.file("IMG_0002.jpg");
    WriteFileBytes(ours, "our new bytes");
    WriteFileBytes(theirs, "a camera's bytes");
    EXPECT_TRUE(IsFileBusy(ours));  // fresh, and not yet known as ours
    RememberOwnWrite(ours, 13);
    EXPECT_FALSE(IsFileBusy(ours));
    EXPECT_TRUE(IsFileBusy(theirs));

    // Someone else writes after us, even with the same size: busy again. (File times move in
    // clock ticks of some milliseconds; a write within the same tick would look like ours.)
    ::usleep(20000);
    WriteFileBytes(ours, "their bytes!!");
    EXPECT_TRUE(IsFileBusy(ours));

    // A size other than the one we wrote is someone else's write already: not recorded.
    WriteFileBytes(theirs, "0123456789");
    RememberOwnWrite(theirs, 5);
    EXPECT_TRUE(IsFileBusy(theirs));

    // The state stays ours under a new name: a move keeps device, inode, size and time.
    WriteFileBytes(ours, "ours again");
    RememberOwnWrite(ours, 10);
    const std::string moved = dir.file("QZX0012345.jpg");
    ASSERT_EQ(::rename(ours.c_str(), moved.c_str()), 0);
    EXPECT_FALSE(IsFileBusy(moved));
}
