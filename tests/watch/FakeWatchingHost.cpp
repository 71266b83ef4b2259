#include "FakeWatchingHost.h"

#include <algorithm>
#include <stdexcept>

#include "FieldTable.h"
#include "Globals.h"
#include "SuffixNumbering.h"

FakeWatchingHost::FakeWatchingHost(const std::string& watchedFolder, const std::string& destinationFolder)
    : watched(watchedFolder), destination(destinationFolder) {
    out.watched = watchedFolder;
    out.destination = destinationFolder;
    out.database = 0;
}

int FakeWatchingHost::count(const std::string& call) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

int FakeWatchingHost::suffixStart() const {
    // Throws the same kind of exception a failed text-to-integer conversion would, so callers see
    // an error instead of a number.
    if (startFails) throw std::invalid_argument("'x' is not a valid integer value");
    return start;
}

AnsiString FakeWatchingHost::formatSuffix(int n) const { return FormatSuffix(n, suffixFormatText); }

void FakeWatchingHost::showWait(const AnsiString& upper, const AnsiString& lower) {
    calls.push_back("wait " + upper + "|" + lower);
}

void FakeWatchingHost::stopWatching() {
    calls.push_back("stopWatching");
    running = false;
    stopCaption = false;
    // Clearing RenameList here means companion matching after a stop finds no records.
    RenameList.clear();
}

void FakeWatchingHost::showWatchingLook() {
    calls.push_back("watchingLook");
    stopCaption = true;
}

void FakeWatchingHost::typeNumberAndContinue(const std::string& number) {
    out.entries[Field::CatalogNumber] = number;
    out.collectFieldsFromPhotoForm();
}

void FakeWatchingHost::pressAbort() {
    abort = true;
    running = false;
    // running is cleared before stopWatching, which clears it again and also resets stopCaption
    // and RenameList.
    stopWatching();
}

PhotoOutcome FakeWatchingHost::loadAndScanPhoto(const AnsiString& name) {
    calls.push_back("load " + name);
    CurrentImageName = name;
    // The catalog box is emptied before the failure check, so a photo that fails to load leaves it
    // empty.
    out.fill(Field::CatalogNumber, "");
    const auto failure = failing.find(name);
    if (failure != failing.end()) return failure->second;
    const auto label = labels.find(name);
    const std::string read = label == labels.end() ? std::string() : label->second;
    if (duringScan) duringScan(name);
    // duringScan may clear running, as a Stop click does. The scan then ends here and nothing is
    // handed off: BarcodeFound and the fields keep their earlier values.
    if (!running) return PhotoOutcome::Stopped;
    // The hand-off: the number read, kept fields as they are, the other boxes cleared.
    BarcodeFound = !read.empty();
    out.entries[Field::CatalogNumber] = read;
    FieldTable[Field::CatalogNumber].Value = read;
    // The loop begins at index 1, so the entry at index 0 is never cleared here.
    for (std::size_t i = 1; i < FieldTable.size(); ++i)
        if (!FieldTable[i].Keep) out.entries[i].clear();
    // BySpecimen and PromptEachImage always show the window. RenameAndMove shows it only when no
    // label was read: a photo with labels["IMG_1.jpg"] = "QZX1" loads without a window line.
    const bool window = mode == WatchMode::BySpecimen || mode == WatchMode::PromptEachImage ||
                        (mode == WatchMode::RenameAndMove && !BarcodeFound);
    if (!window) return PhotoOutcome::Loaded;
    calls.push_back("window " + name);
    if (atWindow) atWindow(name);
    return PhotoOutcome::Loaded;
}
