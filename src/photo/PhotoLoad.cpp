// A photo of the watched folder into the two grey bitmaps. Linux does not lock a file that a
// camera or a copy is still writing, so a try fails unless the file decodes cleanly and stays
// the same while it is read.
#include <cerrno>
#include <QLabel>
#include "FieldTable.h"
#include "FileStamp.h"
#include "FileSystem.h"
#include "Globals.h"
#include "GreyJpegLoader.h"
#include "Misc.h"
#include "Paths.h"
#include "PhotoLoad.h"
#include "ProcessPhoto.h"
#include "Ui.h"

namespace {

constexpr int Tries = 10;
constexpr int PauseMs = 100;

std::function<void()>& AfterDecodeHook()
{
    static std::function<void()> hook;
    return hook;
}

enum class Outcome { Loaded, TryAgain, NotAJpeg };

struct Attempt {
    Outcome outcome;
    std::string reason;
};

Attempt TryLoad(const std::string& path, GreyBitmap& picture)
{
    const FileStamp stamp = StampOf(path);
    if (!stamp.exists) return {Outcome::TryAgain, SystemErrorText(errno)};
    if (stamp.size == 0) return {Outcome::TryAgain, "The file is empty"};
    const GreyJpegReport report = LoadGreyJpeg(path, picture);
    if (AfterDecodeHook()) AfterDecodeHook()();

    if (!report.Opened) return {Outcome::TryAgain, report.Message};
    if (!(StampOf(path) == stamp)) return {Outcome::TryAgain, "The file changed while it was read"};
    // Refused whole (too large, too much work or memory): the next try would be refused again,
    // whatever libjpeg warned about before.
    if (report.Refused) return {Outcome::NotAJpeg, report.Message};
    // A file cut short decodes with warnings, or fails after one: still being written.
    if (report.Warnings > 0) return {Outcome::TryAgain, report.Message};
    if (!report.Loaded) return {Outcome::NotAJpeg, report.Message};
    return {Outcome::Loaded, {}};
}

}  // namespace

void PhotoLoadTestHooks::AfterDecode(std::function<void()> action)
{
    AfterDecodeHook() = std::move(action);
}

PhotoOutcome LoadPhoto(PhotoHost& host, const AnsiString& file)
{
    const std::string path = JoinPath(host.watchedFolder(), file);
    CurrentImageName = file;
    MarkLocation("POI1 - " + file);

    // The photo is decoded into DisplayBitmap's memory: the zoomed picture can always be made
    // again from ScanBitmap, and a photo never needs room for a third picture.
    const FileStamp first = StampOf(path);
    bool changed = false;
    Attempt attempt{Outcome::TryAgain, {}};
    for (int n = 0; n < Tries; ++n) {
        attempt = TryLoad(path, DisplayBitmap);
        changed = changed || !(StampOf(path) == first);
        if (attempt.outcome == Outcome::TryAgain) {
            WriteLog("Error loading " + path + ", try " + std::to_string(n));
            ui().sleepMs(PauseMs);
            ui().processEvents();
        }
        MarkLocation("POI1.1");
        if (attempt.outcome != Outcome::TryAgain) break;
    }
    MarkLocation("POI1.2");
    if (attempt.outcome != Outcome::Loaded) {
        DisplayBitmap = ScanBitmap;
        // A writer that pauses keeps the file open or has just touched it: a later pass takes
        // the photo again, and nobody is told about a photo that is still arriving.
        if (changed || !first.exists || IsFileBusy(path)) {
            WriteLog(file + ": still being written, left for a later pass");
            return PhotoOutcome::NotReady;
        }
    }

    // What stays unreadable while it holds still is reported; watching goes on without it.
    if (attempt.outcome == Outcome::TryAgain) {
        MarkLocation("POI1.3");
        const std::string text = "Error loading file " + path + ": " + attempt.reason;
        MarkLocation(text);
        ui().showMessage(text);
        return PhotoOutcome::Unreadable;
    }

    PhotoForm->ImageNameLabel->setText(ToUnicode(file));
    MarkLocation("POI2");
    MarkLocation("POI3");
    if (attempt.outcome == Outcome::NotAJpeg) {
        WriteLog(file + ": Unable to open image.");
        WriteLog(file + ": " + attempt.reason);
        ui().showMessage("Unable to open image " + file + ".  Is it a valid image?");
        return PhotoOutcome::Unreadable;
    }
    std::swap(ScanBitmap, DisplayBitmap);
    DisplayBitmap = ScanBitmap;  // into the old picture's memory
    MarkLocation("POI3.5");
    return PhotoOutcome::Loaded;
}
