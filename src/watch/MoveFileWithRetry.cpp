#include "MoveFileWithRetry.h"

#include <cerrno>
#include <exception>
#include <string>
#include <vector>

#include <unistd.h>

#include "FileNames.h"
#include "FileSystem.h"
#include "Misc.h"
#include "OurSidecar.h"
#include "Paths.h"
#include "Ui.h"

namespace {

constexpr int Tries = 10;
constexpr int PauseBeforeTryMs = 10;
constexpr int PauseAfterFailureMs = 100;

// The sidecar the XMP writer makes for a photo: its base name + ".xmp". Other XMP files, such
// as a raw developer's "IMG_0001.CR2.xmp", are ordinary companions.
bool IsOwnSidecar(const AnsiString& name, const AnsiString& newName) {
    AnsiString extension;
    SplitFileName(name, extension);
    if (extension != ".xmp" && extension != ".XMP") return false;
    const auto dot = newName.rfind('.');
    if (dot == AnsiString::npos) return false;
    const AnsiString newExtension = newName.substr(dot + 1);
    return newExtension == "xmp" || newExtension == "XMP";
}

// One entry of a folder: a catalog number read from a label or typed in can hold "/" or be
// "..", and must not send the file into another folder.
bool IsPlainFileName(const AnsiString& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string("/\0", 2)) == AnsiString::npos;
}

// A version of the source changed during a move whose name another file took meanwhile.
AnsiString KeptText(const std::string& source, const std::string& kept) {
    return "A changed version of " + source + " is kept as " + kept;
}

}  // namespace

bool MoveFileWithRetry(WatchHost& host, const AnsiString& name, const AnsiString& newName) {
    const AnsiString target = TargetFolder(host);
    const bool plainNames = IsPlainFileName(name) && IsPlainFileName(newName);
    const std::string source = JoinPath(host.watchedFolder(), name);

    if (plainNames && IsOwnSidecar(name, newName)) {
        // With sidecar output off only a sidecar we wrote is cleared away; another program's
        // file of the name is the operator's and moves like any companion.
        if (!host.sidecarOutput() && DeleteIfOurSidecar(source)) return true;
        if (host.sidecarOutput() && FileExistsNoCase(target, newName)) {
            ::unlink(source.c_str());
            return true;
        }
    }

    int lastError = 0;
    std::vector<std::string> kept;  // where tries left changed versions of the source whose name was taken
    for (int i = 0; i < Tries; ++i) {
        ui().sleepMs(PauseBeforeTryMs);
        try {
            if (!plainNames) {
                lastError = EINVAL;
            } else if (IsFileBusy(source)) {
                lastError = EBUSY;
            } else {
                std::string keptNow;
                lastError = MoveFileNoReplace(source, JoinPath(target, newName), &keptNow);
                if (!keptNow.empty()) {
                    kept.push_back(keptNow);
                    WriteLog(KeptText(source, keptNow));
                }
                if (lastError == 0) {
                    // A hidden file is one the operator never sees: the move's success must not hide it.
                    for (const std::string& path : kept) ui().showMessage(KeptText(source, path));
                    return true;
                }
            }
        } catch (const std::exception&) {
            // counts as a failed try, like a failed move
        }
        WriteLog("Error moving " + name + ", Count = " + std::to_string(i));
        ui().sleepMs(PauseAfterFailureMs);
    }

    const AnsiString report = "Error moving " + source + " to " + JoinPath(target, newName);
    WriteLog(report);
    AnsiString keptText;
    for (const std::string& path : kept) keptText += ". " + KeptText(source, path);
    ui().showMessage("Error moving file " + name + ": " + (lastError != 0 ? MoveErrorText(lastError, target) : AnsiString()) +
                     keptText);
    ui().showMessage(report);
    host.setContinueWatching(false);
    return false;
}
