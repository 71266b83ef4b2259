// ReadTextFile and the three writers: modes, locks with retries, short writes, safe replace,
// new files that appear whole, and the clean-up of temporaries killed writers leave.
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include "LockHolder.h"
#include "Misc.h"
#include "Paths.h"
#include "PretendFileSystem.h"
#include "RecordingUi.h"
#include "SafeReplace.h"
#include "TempDir.h"
#include "Temporaries.h"

namespace {
// Reads the log back as lines, or none when no log file exists yet. Each NextToken call takes the
// next line, split at CR or LF, off the front of log, and substr(10) drops the ten-character time
// stamp before each entry.
std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    if (!std::filesystem::exists(LogFilePath()))
        return lines;
    std::string log = ReadFileBytes(LogFilePath());
    while (!log.empty())
        lines.push_back(NextToken(log, "\r\n", false).substr(10));  // without "hh:mm:ss: "
    return lines;
}

// Sorted so that a comparison with an expected list does not depend on the order in which the
// directory iterator returns entries.
std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The three writers behind one signature, with the tail each adds to its failure message.
struct Writer {
    const char* name;
    // Called as write(text, path, overwrite): true replaces the file, false appends to it. Returns
    // whether the write succeeded.
    std::function<bool(const std::string&, const std::string&, bool)> write;
    // Gives the text that follows the path in a failure message. For "0123456789ABCDEF" the 8-bit
    // WTTF tail quotes only "0123456789", the UTF-8 one quotes the whole text, and WSTF adds
    // nothing.
    std::function<std::string(const std::string& text)> messageTail;
};
// Each test loops over all three entries, so every behaviour is checked for each writer. WSTF
// comes last, which later log checks rely on.
const Writer kWriters[] = {
    {"WTTF 8-bit", [](auto& t, auto& p, bool o) { return WTTF(AnsiString(t), p, o); },
     [](const std::string& t) { return " to write:\r\n " + t.substr(0, 10); }},
    {"WTTF UTF-8", [](auto& t, auto& p, bool o) { return WTTF(UTF8String(t), p, o); },
     [](const std::string& t) { return " to write:\r\n " + t; }},
    {"WSTF", [](auto& t, auto& p, bool o) { return WSTF(t, p, o); }, [](const std::string&) { return std::string(); }},
};

// Each test gets a fresh program folder, a fresh temporary directory, and a UI that records the
// messages shown and the sleeps requested.
class FilesTest : public ::testing::Test {
protected:
    TempProgramFolder program;
    TempDir dir;
    ScopedRecordingUi ui;
};

TEST_F(FilesTest, WritersCreateOverwriteAndAppend)
{
    struct Case {
        const char* what;
        const char* initial;  // nullptr: no file
        bool overwrite;
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"append to a missing file", nullptr, false, "new\r\n", "new\r\n"},
        {"overwrite a missing file", nullptr, true, "new", "new"},
        {"overwrite an existing file", "old content", true, "new", "new"},
        {"append to an existing file", "old\r\n", false, "Zürich\r\n", "old\r\nZürich\r\n"},
        {"empty text creates an empty file", nullptr, false, "", ""},
        {"empty append changes nothing", "old", false, "", "old"},
        {"empty overwrite empties", "old", true, "", ""},
        {"bytes pass as they are", "\xEF\xBB\xBF", false, std::string("a\0\xFF\n", 4), std::string("\xEF\xBB\xBF" "a\0\xFF\n", 7)},
    };
    // The counter gives every writer and case a file of its own. The name also holds a non-ASCII
    // letter, so paths in UTF-8 are exercised too.
    int n = 0;
    for (const Writer& writer : kWriters) {
        for (const Case& c : cases) {
            const std::string path = dir.file("out" + std::to_string(++n) + " Genève.txt");
            // A null initial means the write meets no existing file and must create it.
            if (c.initial)
                WriteFileBytes(path, c.initial);
            EXPECT_TRUE(writer.write(c.text, path, c.overwrite)) << writer.name << ": " << c.what;
            EXPECT_EQ(ReadFileBytes(path), c.expected) << writer.name << ": " << c.what;
        }
    }
    // None of these writes may show a message or wait on a lock.
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_TRUE(ui->sleeps.empty());
    // Overwrites leave no temporary behind.
    for (const std::string& name : FolderNames(dir.path()))
        EXPECT_EQ(name.rfind("out", 0), 0u) << name;
}

TEST_F(FilesTest, OverwriteKeepsTheFileMode)
{
    const std::string path = dir.file("Config.txt");
    WriteFileBytes(path, "old");
    // 0640 is a mode the test sets itself, so the check below shows that the replace carried the
    // old mode over to the new file.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(WTTF(AnsiString("new"), path, true));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits of
    // st_mode.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesTest, WstfTracesItsSteps)
{
    const std::string path = dir.file("photo.xmp");
    ASSERT_TRUE(WSTF("<x/>", path, false));
    ASSERT_TRUE(WSTF("<y/>", path, true));
    const auto lines = LogLines();
    // The first call appends to a missing file and logs WSTF1, WSTF2 with the handle, WSTF5 and
    // WSTF6. The second call overwrites and logs WSTF3 in place of WSTF2, so exactly eight lines
    // show the two paths and nothing else logged.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "Mark Location: WSTF1");
    EXPECT_TRUE(lines[1].starts_with("Mark Location: WSTF2: FileHandle = ")) << lines[1];
    EXPECT_EQ(lines[2], "Mark Location: WSTF5");
    EXPECT_EQ(lines[3], "Mark Location: WSTF6");
    EXPECT_EQ(lines[4], "Mark Location: WSTF1");
    EXPECT_TRUE(lines[5].starts_with("Mark Location: WSTF3: FileHandle = ")) << lines[5];
    EXPECT_EQ(lines[6], "Mark Location: WSTF5");
    EXPECT_EQ(lines[7], "Mark Location: WSTF6");
    // A handle logged as -1 would mean the open failed even though the write reported success.
    for (int i : {1, 5})
        EXPECT_FALSE(lines[i].ends_with("= -1")) << lines[i];
    EXPECT_EQ(ReadFileBytes(path), "<y/>");
}

// The lock is released from inside the second recorded sleep, so the third attempt gets the file.
// The expected sleeps are therefore exactly two of 100 each.
TEST_F(FilesTest, AppendWaitsForALockReleasedAfterTheSecondTry)
{
    for (const Writer& writer : kWriters) {
        const std::string path = dir.file("held.csv");
        WriteFileBytes(path, "old\r\n");
        LockHolder holder(path);
        // Sleeps from the previous writer's pass would otherwise count toward this one.
        ui->sleeps.clear();
        ui->onSleep = [&](int) {
            if (ui->sleeps.size() == 2)
                holder.release();
        };
        EXPECT_TRUE(writer.write("new\r\n", path, false)) << writer.name;
        EXPECT_EQ(ui->sleeps, (std::vector<int>{100, 100})) << writer.name;
        EXPECT_EQ(ReadFileBytes(path), "old\r\nnew\r\n") << writer.name;
        // The callback captures this iteration's holder by reference. Clearing it keeps later
        // sleeps from reaching a holder that has already been destroyed.
        ui->onSleep = nullptr;
    }
    EXPECT_TRUE(ui->shown.empty());
    // A retry that ends in success logs no failure to get a handle.
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find("can't get handle"), std::string::npos) << line;
}

TEST_F(FilesTest, AppendToAFileHeldThroughoutFailsAfterFiveRetries)
{
    const std::string text = "0123456789ABCDEF";
    for (const Writer& writer : kWriters) {
        const std::string path = dir.file("held.csv");
        WriteFileBytes(path, "old\r\n");
        LockHolder holder(path);
        ui->sleeps.clear();
        // The failure message is expected before the write, which shows it after the fifth 100 ms
        // wait.
        ui->expectMessage("Unable to create or open file " + path + writer.messageTail(text));
        EXPECT_FALSE(writer.write(text, path, false)) << writer.name;
        EXPECT_EQ(ui->sleeps, std::vector<int>(5, 100)) << writer.name;
        EXPECT_EQ(ReadFileBytes(path), "old\r\n") << writer.name;
    }
    const auto lines = LogLines();
    const std::string path = dir.file("held.csv");
    // Both WTTF writers log one handle failure each and WSTF logs one. Because WSTF runs last in
    // kWriters, its WSTF9 mark is the final log line.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Mark Location: In WTTF can't get handle for " + path), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Mark Location: In WSTF can't get handle for " + path), 1);
    EXPECT_EQ(lines.back(), "Mark Location: WSTF9");
}

// Unlike an append, an overwrite of a locked file gives up without any retry sleep and leaves the
// old content in place.
TEST_F(FilesTest, OverwriteOfAHeldFileFailsAtOnceAndKeepsIt)
{
    const std::string path = dir.file("Images.csv");
    WriteFileBytes(path, "old");
    LockHolder holder(path);
    ui->expectMessage("Unable to create or open file " + path + " to write:\r\n new");
    EXPECT_FALSE(WTTF(UTF8String("new"), path, true));
    EXPECT_TRUE(ui->sleeps.empty());
    EXPECT_EQ(ReadFileBytes(path), "old");
}

// Writes beyond the file-size limit fail short (SIGXFSZ ignored), as on a full disk.
class FileSizeLimit {
public:
    // Ignoring SIGXFSZ makes a write past the limit fail or come up short instead of killing the
    // process. Only the soft limit is lowered; the previous limit and handler are kept for the
    // destructor.
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the previous size limit and signal handler, so writes after the scope that made
    // this object are unrestricted again.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_ {};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(FilesTest, ShortWriteFailsAndLeavesTheOldFile)
{
    // 20000 bytes is well past the 8192-byte limit set below, so every write comes up short.
    const std::string big(20000, 'x');
    int n = 0;
    for (const Writer& writer : kWriters) {
        for (bool overwrite : {true, false}) {
            const std::string path = dir.file("data" + std::to_string(++n) + ".txt");
            WriteFileBytes(path, "old content\r\n");
            // A message is expected during the write. Its text is checked afterwards through
            // shown.back().
            ui->expectMessage();
            {
                // The limit lasts only for the write, so the set-up and read-back around it run
                // unrestricted.
                FileSizeLimit limit(8192);
                EXPECT_FALSE(writer.write(big, path, overwrite)) << writer.name << " overwrite " << overwrite;
            }
            ASSERT_FALSE(ui->shown.empty());
            EXPECT_TRUE(ui->shown.back().text.starts_with("Unable to write file " + path)) << ui->shown.back().text;
            EXPECT_EQ(ReadFileBytes(path), "old content\r\n") << writer.name << " overwrite " << overwrite;
        }
        // A file the failed write created is not left half-written.
        const std::string fresh = dir.file("fresh.txt");
        ui->expectMessage();
        {
            FileSizeLimit limit(8192);
            EXPECT_FALSE(writer.write(big, fresh, false)) << writer.name;
        }
        // An append to a missing file that fails must not leave a partly written file under the
        // name.
        EXPECT_FALSE(std::filesystem::exists(fresh)) << writer.name;
    }
    // Failed writes must also remove their ".quenwick-new-" temporaries.
    for (const std::string& name : FolderNames(dir.path()))
        EXPECT_FALSE(name.starts_with(".quenwick-new-")) << name;
}

// A writer stopped half-way through creating a file (here by the file-size limit's signal, as a
// crash or a power cut would stop it) leaves nothing under the file's name: the next run must not
// take a cut CSV or sidecar for a real one. Its temporary goes at the next start.
TEST_F(FilesTest, AWriterKilledWhileCreatingLeavesNothingUnderTheName)
{
    // 64 KiB passes the child's 8192-byte limit, so the kernel raises SIGXFSZ part-way through the
    // write.
    const std::string big(64 * 1024, 'x');
    for (const Writer& writer : kWriters) {
        for (const bool overwrite : {false, true}) {
            SCOPED_TRACE(std::string(writer.name) + (overwrite ? ", overwrite" : ", append"));
            const std::string path = dir.file("Images.csv");
            // Forking lets the signal kill only the child, leaving the test process running.
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // No core file is written, so the folder listing sees only what the writer left.
                const rlimit noCore {0, 0};
                ::setrlimit(RLIMIT_CORE, &noCore);
                rlimit limit {};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = 8192;
                ::setrlimit(RLIMIT_FSIZE, &limit);
                // The default action is needed so the signal ends the child; an inherited ignore
                // would turn it into a short write.
                std::signal(SIGXFSZ, SIG_DFL);
                // _exit follows this call and is reached only if the writer returns without being
                // killed. The status check below then fails; _exit also keeps test-framework exit
                // handlers from running in the child.
                writer.write(big, path, overwrite);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "child status " << status;
            EXPECT_FALSE(std::filesystem::exists(path));
            const auto left = FolderNames(dir.path());
            // Exactly one entry, the temporary, proves nothing was published under the file's
            // name.
            ASSERT_EQ(left.size(), 1u);
            EXPECT_TRUE(IsTemporaryName(left[0])) << left[0];
            // Removing it leaves the folder empty, so the next pass again starts with no file and
            // no leftover.
            EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 1);
            EXPECT_TRUE(FolderNames(dir.path()).empty());
        }
    }
}

// Another writer creates the file while ours writes its new one: ours is appended to it, or
// replaces it, as with any existing file; nothing is lost and no temporary stays.
TEST_F(FilesTest, AFileThatAppearsWhileANewOneIsWrittenIsAppendedToOrReplaced)
{
    WriteLog("the log exists before");  // its own creation must not meet the hook
    int n = 0;
    for (const Writer& writer : kWriters) {
        for (const bool overwrite : {false, true}) {
            const std::string path = dir.file("Images" + std::to_string(++n) + ".csv");
            int appeared = 0;
            // The hook runs before a new file is published without replacing. On its first call it
            // creates the file as another writer would; appeared counts the calls and must end at
            // exactly one.
            FileSystemTestHooks::BeforePublishNoReplace([&] {
                if (appeared++ == 0)
                    WriteFileBytes(path, "other\r\n");
            });
            EXPECT_TRUE(writer.write("new\r\n", path, overwrite)) << writer.name;
            // Cleared before the next pass, since the lambda refers to this pass's path and
            // counter by reference.
            FileSystemTestHooks::BeforePublishNoReplace(nullptr);
            EXPECT_EQ(appeared, 1) << writer.name;
            // An append keeps the other writer's line ahead of its own; an overwrite leaves only
            // its own.
            EXPECT_EQ(ReadFileBytes(path), overwrite ? "new\r\n" : "other\r\nnew\r\n") << writer.name;
        }
    }
    EXPECT_TRUE(ui->shown.empty());
    for (const std::string& name : FolderNames(dir.path()))
        EXPECT_TRUE(name.starts_with("Images")) << name;
}

// Where the file system refuses the no-replace rename, hard links and mode changes (exFAT
// through FUSE), files are still created, appended to and replaced. A new file gets the usual
// mode wherever modes can be set.
TEST_F(FilesTest, WritersWorkOnFileSystemsThatRefuseNoReplaceWaysAndModes)
{
    // Each way runs with PretendFileSystem active for the whole loop body, and every writer
    // creates, appends to and replaces the file under it.
    for (const PublishWay way : AllPublishWays) {
        PretendFileSystem pretend(way);
        for (const Writer& writer : kWriters) {
            SCOPED_TRACE(std::string(writer.name) + ", " + WayName(way));
            const std::string path = dir.file("Config.txt");
            ::unlink(path.c_str());
            EXPECT_TRUE(writer.write("a\r\n", path, false));
            EXPECT_TRUE(writer.write("b\r\n", path, false));
            EXPECT_EQ(ReadFileBytes(path), "a\r\nb\r\n");
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // Under the Reservation way the mode is not checked.
            if (way != PublishWay::Reservation) {
                EXPECT_EQ(st.st_mode & 07777, NewFileMode());
            }
            EXPECT_TRUE(writer.write("c", path, true));
            EXPECT_EQ(ReadFileBytes(path), "c");
        }
    }
    EXPECT_TRUE(ui->shown.empty());
    EXPECT_EQ(FolderNames(dir.path()), std::vector<std::string> {"Config.txt"});
}

// At the start only what killed writers left goes: temporaries nobody holds locked. Those still
// being written (by another process or this one) and everything else stay.
TEST_F(FilesTest, RemoveStaleTemporariesTakesOnlyWhatNoWriterHolds)
{
    // Killed moves' reservations: one holding the mark, one still empty that a left note names.
    const std::vector<std::pair<std::string, std::string>> staleFiles = {
        {".quenwick-move-AbC123", "half"}, {".quenwick-new-x1Y2z3", "half"},
        {"QZX0012345.jpg", std::string(ReservationMark)}, {".quenwick-name-Ab1234", "QZX0012347.jpg"},
        {"QZX0012347.jpg", ""}, {".quenwick-name-Cd5678", "notes.txt"}};
    // Collects the six names expected to go, matching the count of six returned below.
    std::vector<std::string> stale;
    for (const auto& [name, content] : staleFiles) {
        WriteFileBytes(dir.file(name), content);
        stale.push_back(name);
    }
    // A temporary locked by another writer is still in use and must stay.
    WriteFileBytes(dir.file(".quenwick-new-HELD01"), "busy");
    LockHolder otherWriter(dir.file(".quenwick-new-HELD01"));
    // A name another move has reserved right now, and the operator's files that only look alike.
    WriteFileBytes(dir.file("QZX0012346.jpg"), std::string(ReservationMark));
    LockHolder otherMove(dir.file("QZX0012346.jpg"));
    // Each lookalike misses one condition for removal. empty.jpg is empty but named by no note.
    // longer.txt and same size.txt differ from the mark. notes.txt is named by a note but is not
    // empty.
    const std::vector<std::pair<std::string, std::string>> lookalikes = {
        {"empty.jpg", ""},
        {"longer.txt", std::string(ReservationMark) + "x"},
        {"same size.txt", std::string(ReservationMark.size(), 'q')},
        {"notes.txt", "named by a left note, but not empty"},
    };
    for (const auto& [name, content] : lookalikes)
        WriteFileBytes(dir.file(name), content);
    // A symbolic link to a stale reservation stays even after its target is removed.
    ASSERT_EQ(::symlink("QZX0012345.jpg", dir.file("link.jpg").c_str()), 0);
    // This process's own open temporary must not be taken.
    HiddenTemporary ownWriter(dir.path(), NewTemporaryPrefix);
    ASSERT_GE(ownWriter.fd(), 0);
    // These differ from removable names by a five- or seven-character suffix, an underscore, a
    // trailing part, a missing leading dot or another prefix.
    const std::vector<std::string> strangers = {
        ".quenwick-new-abc12", ".quenwick-new-abc1234", ".quenwick-new-ab_123", ".quenwick-new-XXXXXX-journal",
        "quenwick-new-abc123", ".quenwick-temp-abc123", "IMG_0001.jpg", ".hidden"};
    for (const std::string& name : strangers)
        WriteFileBytes(dir.file(name), name);
    // A link, a pipe and a folder under temporary names stay. The file inside the folder shows
    // that subfolders are not searched.
    ASSERT_EQ(::symlink("IMG_0001.jpg", dir.file(".quenwick-move-lnk123").c_str()), 0);
    ASSERT_EQ(::mkfifo(dir.file(".quenwick-new-fifo12").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(dir.file(".quenwick-move-dir123").c_str(), 0755), 0);
    WriteFileBytes(dir.file(".quenwick-move-dir123/.quenwick-new-inside"), "in a subfolder");
    const auto before = FolderNames(dir.path());

    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 6);

    // Everything present before, minus the six stale names, must remain.
    std::vector<std::string> expected;
    for (const std::string& name : before)
        if (std::find(stale.begin(), stale.end(), name) == stale.end())
            expected.push_back(name);
    EXPECT_EQ(FolderNames(dir.path()), expected);
    for (const std::string& name : strangers)
        EXPECT_EQ(ReadFileBytes(dir.file(name)), name);
    EXPECT_EQ(ReadFileBytes(dir.file(".quenwick-move-dir123/.quenwick-new-inside")), "in a subfolder");
    for (const auto& [name, content] : lookalikes)
        EXPECT_EQ(ReadFileBytes(dir.file(name)), content);
    EXPECT_EQ(ReadFileBytes(dir.file("QZX0012346.jpg")), ReservationMark);

    // Once the other writer is gone, its temporary is a leftover too.
    otherMove.release();  // the later holder first: it holds a copy of the earlier one's pipe
    otherWriter.release();
    // With both locks released, the held temporary and the reserved name go, which makes two.
    // ownWriter still holds its temporary, so it stays.
    EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 2);
    EXPECT_FALSE(std::filesystem::exists(dir.file("QZX0012346.jpg")));
    EXPECT_FALSE(std::filesystem::exists(dir.file(".quenwick-new-HELD01")));
    // A missing folder yields zero removals.
    EXPECT_EQ(RemoveStaleTemporaries(dir.file("no such folder")), 0);
}

TEST(JoinPathTest, JoinsWithExactlyOneSlash)
{
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    // A leading slash on the name is dropped, an empty folder adds no slash, and backslashes are
    // kept as ordinary characters.
    const Case cases[] = {
        {"/data/", "Quenwick.log", "/data/Quenwick.log"}, {"/data", "Quenwick.log", "/data/Quenwick.log"},
        {"/data/", "/Config.txt", "/data/Config.txt"},    {"", "Config.txt", "Config.txt"},
        {"/", "x.jpg", "/x.jpg"},                         {"a\\b", "c\\d.jpg", "a\\b/c\\d.jpg"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST_F(FilesTest, ReplaceFileContentsReportsAMissingFolder)
{
    // An empty reason means success. On failure the reason carries the system's error text.
    const std::string reason = ReplaceFileContents(dir.file("no such folder/file.txt"), "x");
    EXPECT_FALSE(reason.empty());
    EXPECT_NE(reason.find("No such file or directory"), std::string::npos) << reason;
}

TEST_F(FilesTest, ReadTextFileDecodesUtf8)
{
    struct Case {
        const char* what;
        std::string bytes;
        QString text;
    };
    // A byte-order mark is kept as U+FEFF. Reading stops at the first zero byte, and bytes that
    // are not valid UTF-8 each become U+FFFD.
    const Case cases[] = {
        {"empty file", "", QString()},
        {"UTF-8", "Zürich\r\nGenève", QStringLiteral(u"Zürich\r\nGenève")},
        {"byte-order mark stays", "\xEF\xBB\xBFKey: v", QStringLiteral(u"\uFEFFKey: v")},
        {"stops at a zero byte", std::string("ab\0cd", 5), QStringLiteral(u"ab")},
        {"invalid bytes become U+FFFD", "Z\xFCrich", QStringLiteral(u"Z\uFFFDrich")},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("in.txt");
        WriteFileBytes(path, c.bytes);
        const QString text = ReadTextFile(QString::fromStdString(path));
        EXPECT_EQ(text, c.text) << c.what;
        EXPECT_TRUE(text.isEmpty() == c.text.isEmpty()) << c.what;
    }
    EXPECT_TRUE(ui->shown.empty());
}

TEST_F(FilesTest, ReadTextFileReportsAFileItCannotOpen)
{
    // Both a missing file in a non-ASCII folder and a locked file must produce the message and
    // empty text.
    const std::string missing = dir.file("Ordner ü/missing.txt");
    ui->expectMessage("Unable to open file: " + missing);
    EXPECT_TRUE(ReadTextFile(QString::fromStdString(missing)).isEmpty());

    const std::string held = dir.file("held.txt");
    WriteFileBytes(held, "text");
    LockHolder holder(held);
    ui->expectMessage("Unable to open file: " + held);
    EXPECT_TRUE(ReadTextFile(QString::fromStdString(held)).isEmpty());
}
}  // namespace
