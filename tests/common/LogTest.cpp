// The log: line format, trace marks, and a log that cannot be written.
#include <regex>
#include <thread>
#include <gtest/gtest.h>

#include "LockHolder.h"
#include "Globals.h"
#include "Misc.h"
#include "RecordingUi.h"
#include "TempDir.h"

namespace {
// A loose HH:MM:SS pattern that allows hours up to 29. It checks that each entry starts with a
// timestamp and a colon and space, without fixing the clock value.
const std::string kTime = "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: ";

// Each test gets its own program folder, so the log file lands there, and a recording UI that
// keeps shown messages and sleeps in its shown and sleeps lists.
class LogTest : public ::testing::Test {
protected:
    TempProgramFolder program;
    ScopedRecordingUi ui;
};

TEST_F(LogTest, EntriesAreTimeTextAndCrLf)
{
    EXPECT_EQ(LogFilePath(), program.path() + "/Quenwick.log");
    WriteLog("Watching folder...");
    WriteLog("");
    WriteLog("first\r\nsecond");
    MarkLocation("Wait");
    WriteLog("Ordner Zürich");
    // Every entry gets its own timestamp and CR LF, even an empty one. A CR LF inside the text is
    // written as it is, with no timestamp before "second". MarkLocation writes an entry with the
    // prefix "Mark Location: ".
    const std::regex expected(kTime + "Watching folder\\.\\.\\.\r\n" + kTime + "\r\n" + kTime +
                              "first\r\nsecond\r\n" + kTime + "Mark Location: Wait\r\n" + kTime +
                              "Ordner Zürich\r\n");
    const std::string log = ReadFileBytes(LogFilePath());
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
    // Reading the log back as text must give the same non-ASCII characters that were written.
    EXPECT_TRUE(ReadTextFile(QString::fromStdString(LogFilePath())).endsWith(QStringLiteral(u"Ordner Zürich\r\n")));
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(LogTest, HeldLogCostsOneMessageThenSkipsQuietlyUntilItCanBeWritten)
{
    WriteLog("before");
    const std::string before = ReadFileBytes(LogFilePath());
    {
        // While the holder has the log file, writing to it fails; expectMessage allows the one
        // message that follows.
        LockHolder holder(LogFilePath());
        ui->expectMessage();
        WriteLog("lost one");
        ASSERT_EQ(ui->shown.size(), 1u);
        // regex_match must cover the whole text, so the message ends at the timestamp and carries
        // none of the entry's own text.
        const std::regex message("Unable to create or open file " + LogFilePath() + " to write:\r\n " + kTime);
        EXPECT_TRUE(std::regex_match(ui->shown[0].text, message)) << ui->shown[0].text;
        // Five sleeps are recorded for this first failed write.
        EXPECT_EQ(ui->sleeps.size(), 5u);

        // Within the same second, further failed writes show nothing and add no sleeps; their
        // entries are dropped.
        for (int i = 0; i < 100; ++i)
            WriteLog("lost quietly");
        EXPECT_EQ(ui->shown.size(), 1u);
        EXPECT_EQ(ui->sleeps.size(), 5u);
    }
    // The writer's own note about the log was never logged, nor were the lost entries.
    EXPECT_EQ(ReadFileBytes(LogFilePath()), before);

    // The next try comes at most once a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    // More than a second has passed, so the writer tries again and appends after the earlier
    // contents.
    WriteLog("back again");
    WriteLog("and again");
    const std::string after = ReadFileBytes(LogFilePath());
    ASSERT_TRUE(after.starts_with(before));
    EXPECT_TRUE(std::regex_match(after.substr(before.size()),
                                 std::regex(kTime + "back again\r\n" + kTime + "and again\r\n")))
        << after;
    EXPECT_EQ(ui->shown.size(), 1u);
}

TEST_F(LogTest, UnwritableLogFolderShowsOneMessage)
{
    // The folder does not exist, so the log file cannot be created; the path keeps its trailing
    // slash.
    ProgramFolder = program.path() + "/missing folder/";
    ui->expectMessage("");
    WriteLog("a");
    WriteLog("b");
    MarkLocation("c");
    // WriteLog and MarkLocation share the single message.
    EXPECT_EQ(ui->shown.size(), 1u);
    EXPECT_TRUE(ui->sleeps.empty());  // a missing file is created, not retried
}
}  // namespace
