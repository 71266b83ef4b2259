#include "WatchPasses.h"

#include <string>
#include <vector>

#include <sys/stat.h>

#include "BarcodeFormat.h"
#include "CompanionFiles.h"
#include "FieldTable.h"
#include "FileNames.h"
#include "FileStamp.h"
#include "FileSystem.h"
#include "Globals.h"
#include "NewName.h"
#include "Paths.h"
#include "RenameAndMoveImage.h"
#include "ScopedFlag.h"
#include "Ui.h"

namespace {

// The photos of one pass: the folder's "*.jpg" names as listed when the pass began. A listing
// that follows the folder live would hand back the names the pass gives in the same folder
// (Rename Only) and photo the camera is just adding.
class PassPhotos {
public:
    PassPhotos(const WatchingHost& host, UnreadablePhotos& unreadable)
        : folder_(host.watchedFolder()), names_(ListFolderFiles(folder_, "*.jpg")), unreadable_(unreadable) {}

    const std::vector<AnsiString>& names() const { return names_; }

    // A photo the pass may take now: still in the folder, not one the pass named itself, and
    // not one reported unreadable that has not changed since.
    bool takes(const AnsiString& name) const {
        if (!IsJpegName(name)) return false;
        for (const AnsiString& given : given_)
            if (SameNameNoCase(given, name)) return false;
        const std::string path = JoinPath(folder_, name);
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
               !unreadable_.stillAsReported(name, path);
    }
    void gave(const AnsiString& newName) {
        if (!newName.empty()) given_.push_back(newName);
    }

    // Loads and scans the photo; one found unreadable is remembered as it was before the load.
    PhotoOutcome load(WatchingHost& host, const AnsiString& name) {
        const FileStamp before = StampOf(JoinPath(folder_, name));
        const PhotoOutcome outcome = host.loadAndScanPhoto(name);
        if (outcome == PhotoOutcome::Unreadable)
            unreadable_.remember(name, before);
        else
            unreadable_.forget(name);
        return outcome;
    }

private:
    AnsiString folder_;
    std::vector<AnsiString> names_;
    std::vector<AnsiString> given_;
    UnreadablePhotos& unreadable_;
};

// The abort request ends a pass at once, without its closing steps.
bool AbortRequested(WatchingHost& host) {
    if (!host.abortRequested()) return false;
    host.hideWorkForms();
    return true;
}

void CountProcessed(WatchingHost& host) {
    ++ProcessedCount;
    host.showWait("", "Processed " + std::to_string(ProcessedCount));
}

AnsiString CatalogEntryText(WatchingHost& host) { return host.output().entryText(Field::CatalogNumber); }

enum class ScanOutcome { Aborted, NotLoaded, NoNumber, Numbered };

// One photo of Rename and Move or Rename Only: scanned for its label (the window asks where the
// mode wants it) and renamed after the number in field 0's box, when there is one. A photo that
// did not load, or whose scan a stop cut short, is neither counted nor touched.
ScanOutcome ScanAndRename(WatchingHost& host, PassPhotos& photos, const AnsiString& name) {
    host.showWait("Searching for barcode...", "");
    if (photos.load(host, name) != PhotoOutcome::Loaded) return ScanOutcome::NotLoaded;
    CountProcessed(host);
    if (AbortRequested(host)) return ScanOutcome::Aborted;
    const AnsiString number = CatalogEntryText(host);
    if (number.empty()) return ScanOutcome::NoNumber;
    photos.gave(RenameAndMoveImage(host, name, number, true, RenameList));
    return ScanOutcome::Numbered;
}

}  // namespace

AnsiString RenameOnlyBase(const AnsiString& name, const AnsiString& suffixFormat) {
    AnsiString base = ReplaceAllNoCase(name, ".jpg", "");
    if (suffixFormat.empty()) return base;
    // The first character, all of its UTF-8 bytes.
    std::size_t length = 1;
    while (length < suffixFormat.size() && (static_cast<unsigned char>(suffixFormat[length]) & 0xC0) == 0x80) ++length;
    const std::size_t cut = base.find(suffixFormat.substr(0, length));
    return cut == AnsiString::npos ? base : base.substr(0, cut);
}

void RunWatchPass(WatchingHost& host, UnreadablePhotos& unreadable) {
    {
        const ScopedFlag processing(IsProcessing);
        switch (host.watchingMode()) {
        case WatchMode::RenameAndMove: PassRenameAndMove(host, unreadable); break;
        case WatchMode::BySpecimen: PassBySpecimen(host, unreadable); break;
        case WatchMode::PromptEachImage: PassPromptEachImage(host, unreadable); break;
        case WatchMode::RenameOnly:
            PassRenameOnly(host, unreadable);
            host.stopWatching();
            break;
        default: break;  // no mode chosen: no pass
        }
    }
    host.closeWaitWindow();
    if (host.abortRequested()) host.setContinueWatching(false);
    ui().processEvents();
}

void PassRenameAndMove(WatchingHost& host, UnreadablePhotos& unreadable) {
    PassPhotos photos(host, unreadable);
    for (const AnsiString& name : photos.names()) {
        if (!host.continueWatching()) break;
        if (!photos.takes(name)) continue;
        if (ScanAndRename(host, photos, name) == ScanOutcome::Aborted) return;
    }
    MoveCompanionFiles(host);
    host.hideWorkForms();
}

void PassPromptEachImage(WatchingHost& host, UnreadablePhotos& unreadable) {
    PassPhotos photos(host, unreadable);
    for (const AnsiString& name : photos.names()) {
        if (name.find("tmp") != AnsiString::npos) continue;
        if (!host.continueWatching()) break;
        if (!photos.takes(name)) continue;
        host.bringMainWindowForward();
        const PhotoOutcome outcome = photos.load(host, name);
        if (AbortRequested(host)) return;
        if (outcome != PhotoOutcome::Loaded) continue;
        const AnsiString number = FieldTable[Field::CatalogNumber].Value;
        if (!number.empty()) photos.gave(RenameAndMoveImage(host, name, number, true, RenameList));
        CountProcessed(host);
    }
    MoveCompanionFiles(host);
    host.hideWorkForms();
    host.hideWaitWindow();
}

void PassBySpecimen(WatchingHost& host, UnreadablePhotos& unreadable) {
    PassPhotos photos(host, unreadable);
    if (!IsNewSpecimen) {
        // Further photos of the specimen: no scan, the number its first photo left in field 0.
        for (const AnsiString& name : photos.names()) {
            if (!host.continueWatching()) break;
            if (!photos.takes(name)) continue;
            photos.gave(RenameAndMoveImage(host, name, FieldTable[Field::CatalogNumber].Value, false, RenameList));
        }
        MoveCompanionFiles(host);
        return;
    }

    // The specimen's first photo: the first one that loads; the others wait for a later pass.
    for (const AnsiString& first : photos.names()) {
        if (!host.continueWatching()) break;
        if (!photos.takes(first)) continue;
        host.bringMainWindowForward();
        host.showWait("Wait...", "Searching for barcode...");
        const PhotoOutcome outcome = photos.load(host, first);
        if (AbortRequested(host)) return;
        if (outcome != PhotoOutcome::Loaded) continue;
        // The specimen's row is written with its first photo, whatever the window did to
        // IsNewSpecimen meanwhile ("Uncheck All" clears it).
        RenameAndMoveImage(host, first, FieldTable[Field::CatalogNumber].Value, true, RenameList);
        IsNewSpecimen = false;
        host.hideWorkForms();
        host.hideWaitWindow();
        PassBySpecimen(host, unreadable);
        MoveCompanionFiles(host);
        host.hideWorkForms();
        return;
    }
    MoveCompanionFiles(host);
    host.hideWorkForms();
}

void PassRenameOnly(WatchingHost& host, UnreadablePhotos& unreadable) {
    PassPhotos photos(host, unreadable);
    int total = 0;
    int renamed = 0;
    for (const AnsiString& name : photos.names()) {
        if (!photos.takes(name)) continue;
        BarcodeFound = MatchesBarcodeFormat(RenameOnlyBase(name, host.suffixFormat()), host.catalogFormat());
        if (BarcodeFound) continue;  // already named after a catalog number
        if (!host.continueWatching()) break;
        const ScanOutcome outcome = ScanAndRename(host, photos, name);
        if (outcome == ScanOutcome::Aborted) return;
        if (outcome == ScanOutcome::NotLoaded) continue;
        ++total;
        if (outcome == ScanOutcome::Numbered) ++renamed;
    }
    ui().showMessage(std::to_string(renamed) + "/" + std::to_string(total) + " renamed");
}
