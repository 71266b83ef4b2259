// A photo of the watched folder into the two grey bitmaps. Linux does not lock a file that a
// camera or a copy is still writing, so a try fails unless the file decodes cleanly and stays
// the same while it is read.
#include <cerrno>
#include <sys/stat.h>
#include <QLabel>
#include "FieldTable.h"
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

bool Unchanged(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

Attempt TryLoad(const std::string& path, GreyBitmap& picture)
{
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) return {Outcome::TryAgain, SystemErrorText(errno)};
    if (before.st_size == 0) return {Outcome::TryAgain, "The file is empty"};

    const GreyJpegReport report = LoadGreyJpeg(path, picture);
    if (AfterDecodeHook()) AfterDecodeHook()();

    struct stat after {};
    if (!report.Opened) return {Outcome::TryAgain, report.Message};
    if (::stat(path.c_str(), &after) != 0) return {Outcome::TryAgain, SystemErrorText(errno)};
    if (!Unchanged(before, after)) return {Outcome::TryAgain, "The file changed while it was read"};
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

bool LoadPhoto(PhotoHost& host, const AnsiString& file)
{
    const std::string path = JoinPath(host.watchedFolder(), file);
    CurrentImageName = file;
    MarkLocation("POI1 - " + file);

    // The photo is decoded into DisplayBitmap's memory: the zoomed picture can always be made
    // again from ScanBitmap, and a photo never needs room for a third picture.
    Attempt attempt{Outcome::TryAgain, {}};
    for (int n = 0; n < Tries; ++n) {
        attempt = TryLoad(path, DisplayBitmap);
        if (attempt.outcome == Outcome::TryAgain) {
            WriteLog("Error loading " + path + ", try " + std::to_string(n));
            ui().sleepMs(PauseMs);
            ui().processEvents();
        }
        MarkLocation("POI1.1");
        if (attempt.outcome != Outcome::TryAgain) break;
    }
    MarkLocation("POI1.2");

    if (attempt.outcome == Outcome::TryAgain) {
        MarkLocation("POI1.3");
        const std::string text = "Error loading file " + path + ": " + attempt.reason;
        MarkLocation(text);
        ui().showMessage(text);
        host.setRunFlag(false);
        DisplayBitmap = ScanBitmap;
        return false;
    }

    PhotoForm->ImageNameLabel->setText(ToUnicode(file));
    MarkLocation("POI2");
    MarkLocation("POI3");
    if (attempt.outcome == Outcome::NotAJpeg) {
        WriteLog(file + ": Unable to open image.");
        WriteLog(file + ": " + attempt.reason);
        ui().showMessage("Unable to open image " + file + ".  Is it a valid image?");
        // Watching would meet the same file again at once: it stops, as for a file that cannot be read.
        host.setRunFlag(false);
        DisplayBitmap = ScanBitmap;
        return false;
    }
    std::swap(ScanBitmap, DisplayBitmap);
    DisplayBitmap = ScanBitmap;  // into the old picture's memory
    MarkLocation("POI3.5");
    return true;
}
