// The readiness check before watching starts: one message per failing check, in order, and
// the opening log entry when all pass.
#include <regex>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <unistd.h>

#include "FakeWatchingHost.h"
#include "FileSystem.h"
#include "Globals.h"
#include "Misc.h"
#include "RecordingUi.h"
#include "ReadyToWatch.h"
#include "WatchTestSupport.h"

namespace {

// The defaults describe a setup that passes: all 27 fields selected, a format, code type 0, CSV on
// with a name, two distinct folders, and a destination that exists. Each case overrides only what
// it tests.
struct Settings {
    int selected = 27;
    std::string format = "QZX0######";
    int code = 0;
    bool csv = true;
    std::string csvName = "Images.csv";
    bool sameFolder = false;
    bool missingDestination = false;
};

}  // namespace

TEST(CheckReadyToWatch, EachFailingCheckShowsItsOneMessage) {
    const char* const notWritable =
        "Unable to write to Destination Folder\r\nFolder permissions wrong?\r\nNetwork folder?\r\nCannot continue...";
    // A passing case has a null message. calls lists what the check asked the host to do, and log
    // lists the log texts expected apart from the opening entry.
    const struct {
        const char* label;
        Settings settings;
        const char* message;  // nullptr: passes
        std::vector<std::string> calls;
        std::vector<std::string> log;  // besides the opening entry
    } cases[] = {
        {"two fields", {.selected = 2}, "Not enough fields selected.  Menu->File->Select Fields.", {"selectFields"}, {}},
        {"three fields", {.selected = 3}, nullptr, {"disableMenus"}, {}},
        {"no format", {.format = ""}, "Barcode Text Format is blank", {}, {}},
        {"a blank format is a format", {.format = " "}, nullptr, {"disableMenus"}, {}},
        {"no code type", {.code = -1}, "Select either Code 39 or Code 128", {}, {}},
        {"no CSV name", {.csvName = ""}, "CSV File Name is blank", {}, {}},
        {"no CSV name, no CSV", {.csv = false, .csvName = ""}, nullptr, {"disableMenus"}, {}},
        {"same folder", {.sameFolder = true}, "Watched and destination folders must be different", {}, {}},
        {"destination gone", {.missingDestination = true}, notWritable, {}, {"Folder not writeable.  Cannot continue."}},
        {"first failure only", {.format = "", .code = -1, .csvName = "", .sameFolder = true},
         "Barcode Text Format is blank", {}, {}},
    };
    // Each case gets its own program folder, settings file, folders, UI recorder and field table,
    // so no state carries over. Worked rows: two fields fail and three pass. "no CSV name, no CSV"
    // passes because the name is checked only with CSV on. "first failure only" breaks four checks
    // but shows only the format message, so the checks stop at the first failure, and the format
    // check comes first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TempProgramFolder program;
        // A settings file must exist; otherwise the missing-file message (see the last test) would
        // appear.
        WriteFileBytes(program.file("Config.txt"), "QWK\r\n");
        TempDir watched, destination;
        ScopedRecordingUi ui;
        ResetFieldTable();
        // Selects the first `selected` of the 27 fields.
        for (int i = 0; i < 27; ++i) FieldTable[i].Selected = i < c.settings.selected;
        FakeWatchingHost host(watched.path(), c.settings.sameFolder ? watched.path() : destination.path());
        // Points at a folder that does not exist, so the write test fails.
        if (c.settings.missingDestination) host.destination = destination.file("gone");
        host.format = c.settings.format;
        host.code = c.settings.code;
        host.csv = c.settings.csv;
        host.out.csvName = c.settings.csvName;
        // The message is registered before the call so the recorder can match it when it is shown.
        if (c.message) ui->expectMessage(c.message);

        // The check returns true exactly when no message is shown.
        EXPECT_EQ(CheckReadyToWatch(host), c.message == nullptr);
        EXPECT_EQ(host.calls, c.calls);
        // The opening entry (checked on its own below) begins with the version line's lead.
        const std::string log = Exists(LogFilePath()) ? ReadFileBytes(LogFilePath()) : std::string();
        // The version line marks the opening entry; it is written only when every check passes.
        EXPECT_EQ(log.find("\r\nVersion: ") != std::string::npos, c.message == nullptr);
        if (c.message) {
            EXPECT_EQ(LogTexts(), c.log);
        }
        // Neither a failed check nor the write test leaves anything in the destination.
        EXPECT_EQ(AllEntries(destination.path()), std::vector<std::string>{});
    }
}

// The regex wants exactly one entry in the whole log. It holds a time, three line breaks, a
// comma-separated line, the version line, the settings file copied verbatim, a blank line and a
// dashed separator.
TEST(CheckReadyToWatch, OpeningLogEntryHoldsDateVersionAndSettings) {
    TempProgramFolder program;
    WriteFileBytes(program.file("Config.txt"), "QWK\r\nFormat: QZX0######\r\nSidecar: 0\r\n");
    TempDir watched, destination;
    // A file of the operator's is placed where the write test works, to show it is neither changed
    // nor removed.
    WriteFileBytes(destination.file("TestFile.txt"), "the operator's own file");
    ScopedRecordingUi ui;
    ResetFieldTable();
    FakeWatchingHost host(watched.path(), destination.path());

    // ASSERT, because without a passing check there is no log to read.
    ASSERT_TRUE(CheckReadyToWatch(host));

    const std::string log = ReadFileBytes(LogFilePath());
    const std::regex entry(
        "[0-9]{2}:[0-9]{2}:[0-9]{2}: \r\n\r\n\r\n[^\r\n]+, [^\r\n]+\r\nVersion: 0\\.10\\.3\\.5\r\n"
        "QWK\r\nFormat: QZX0######\r\nSidecar: 0\r\n\r\n-------------------------------------\r\n");
    EXPECT_TRUE(std::regex_match(log, entry)) << log;
    // The write test touched nothing of the operator's and left nothing behind.
    EXPECT_EQ(AllEntries(destination.path()), std::vector<std::string>{"TestFile.txt"});
    EXPECT_EQ(ReadFileBytes(destination.file("TestFile.txt")), "the operator's own file");
}

// The missing file is reported by its full path, yet the check returns true. The version line is
// then followed directly by the blank line and separator, with no settings text between them.
TEST(CheckReadyToWatch, MissingSettingsFileIsReportedAndTheCheckStillPasses) {
    TempProgramFolder program;
    TempDir watched, destination;
    ScopedRecordingUi ui;
    ui->expectMessage("Unable to open file: " + program.file("Config.txt"));
    ResetFieldTable();
    FakeWatchingHost host(watched.path(), destination.path());
    ASSERT_TRUE(CheckReadyToWatch(host));
    EXPECT_NE(ReadFileBytes(LogFilePath()).find("\r\nVersion: 0.10.3.5\r\n\r\n-------------------------------------\r\n"),
              std::string::npos);
}

// Two paths of one folder are one folder, however they are written.
TEST(SameFolder, ComparesTheFoldersNotTheirPaths) {
    // Through a symlink, a ".." detour and a trailing slash, the path still names the same folder.
    // An existing folder and a missing one differ, but two identical paths to a missing folder
    // count as the same.
    TempDir top;
    ASSERT_EQ(::mkdir(top.file("photos").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(top.file("other").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(top.file("photos").c_str(), top.file("link").c_str()), 0);
    EXPECT_TRUE(SameFolder(top.file("photos"), top.file("photos")));
    EXPECT_TRUE(SameFolder(top.file("photos"), top.file("link")));
    EXPECT_TRUE(SameFolder(top.file("photos"), top.file("other/../photos")));
    EXPECT_TRUE(SameFolder(top.file("photos"), top.file("photos") + "/"));
    EXPECT_FALSE(SameFolder(top.file("photos"), top.file("other")));
    EXPECT_FALSE(SameFolder(top.file("photos"), top.file("gone")));
    EXPECT_TRUE(SameFolder(top.file("gone"), top.file("gone")));
}
