/*
 * Checks the settings before a watching run, in a fixed order where the first failure stops the
 * run. It compares the folders by their identity on disk and probes the destination by creating a
 * temporary file there. Only when every check passes does it write the run's opening log entry and
 * disable the menus.
 */
#include "ReadyToWatch.h"

#include <ctime>
#include <exception>
#include <stdexcept>

#include <sys/stat.h>

#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "Paths.h"
#include "Temporaries.h"
#include "Ui.h"

namespace {

// The fewest selected fields watching accepts.
constexpr int FewestSelectedFields = 3;

AnsiString LocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    char text[128];
    // strftime answers 0 when the text would not fit the 128 bytes, and that counts as a failure
    // too.
    if (::localtime_r(&now, &local) == nullptr || std::strftime(text, sizeof text, format, &local) == 0)
        throw std::runtime_error("no local time");
    return text;
}

// Blank lines, the date and time, the version, the whole settings file and a rule.
void LogWatchingStart() {
    AnsiString entry = "\r\n\r\n\r\n";
    // A failure skips both the date and the version line, since the throw comes before either is
    // appended, but the settings and the rule are still logged.
    try {
        entry += LocalTime("%x") + ", " + LocalTime("%X");
        entry += "\r\nVersion: " + ProgramVersion;
    } catch (const std::exception&) {
        ui().showMessage("Error logging...");
    }
    entry += "\r\n" + ToAnsi(ReadTextFile(ToUnicode(JoinPath(ProgramFolder, "Config.txt"))));
    entry += "\r\n-------------------------------------";
    WriteLog(entry);
}

}  // namespace

bool SameFolder(const AnsiString& a, const AnsiString& b) {
    // Comparing device and inode makes "/photos", "/photos/" and a symbolic link to it count as
    // one folder.
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    // When either path cannot be looked at, only the exact text counts, so "a" and "a/" differ.
    return a == b;
}

bool FolderIsWritable(const AnsiString& folder) {
    // Removed again when it goes out of scope; a killed program leaves it to the next start's clean-up.
    const HiddenTemporary probe(folder, NewTemporaryPrefix);
    return probe.fd() >= 0;
}

bool CheckReadyToWatch(WatchingHost& host) {
    // A failure here also opens the field selection, so the operator can fix it at once.
    if (SelectedFieldCount() < FewestSelectedFields) {
        ui().showMessage("Not enough fields selected.  Menu->File->Select Fields.");
        host.openFieldSelection();
        return false;
    }
    if (host.catalogFormat().empty()) {
        ui().showMessage("Barcode Text Format is blank");
        return false;
    }
    if (host.codeType() < 0) {
        ui().showMessage("Select either Code 39 or Code 128");
        return false;
    }
    if (host.writeCsv() && host.csvFileName().empty()) {
        ui().showMessage("CSV File Name is blank");
        return false;
    }
    if (SameFolder(host.watchedFolder(), host.destinationFolder())) {
        ui().showMessage("Watched and destination folders must be different");
        return false;
    }
    const char* const notWritable =
        "Unable to write to Destination Folder\r\nFolder permissions wrong?\r\nNetwork folder?\r\nCannot continue...";
    try {
        if (!FolderIsWritable(host.destinationFolder())) {
            ui().showMessage(notWritable);
            WriteLog("Folder not writeable.  Cannot continue.");
            return false;
        }
    } catch (const std::exception&) {
        ui().showMessage(notWritable);
        return false;
    }

    // Logging and disabling the menus come only after every check has passed.
    LogWatchingStart();
    host.disableMenus();
    return true;
}
