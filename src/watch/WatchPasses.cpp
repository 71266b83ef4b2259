#include "WatchPasses.h"

#include <string>
#include <vector>

#include <sys/stat.h>

#include "BarcodeFormat.h"
#include "CompanionFiles.h"
#include "FieldTable.h"
#include "FileNames.h"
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
    explicit PassPhotos(const WatchingHost& host)
        : folder_(host.watchedFolder()), names_(ListFolderFiles(folder_, "*.jpg")) {}

    const std::vector<AnsiString>& names() const { return names_; }

    // A photo the pass may take now: still in the folder and not one the pass named itself.
    bool takes(const AnsiString& name) const {
        if (!IsJpegName(name)) return false;
        for (const AnsiString& given : given_)
            if (SameNameNoCase(given, name)) return false;
        struct stat st {};
        return ::lstat(JoinPath(folder_, name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    void gave(const AnsiString& newName) {
        if (!newName.empty()) given_.push_back(newName);
    }

private:
    AnsiString folder_;
    std::vector<AnsiString> names_;
    std::vector<AnsiString> given_;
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

enum class ScanOutcome { Aborted, NoNumber, Numbered };

// One photo of Rename and Move or Rename Only: scanned for its label (the window asks where the
// mode wants it) and renamed after the number in field 0's box, when there is one.
ScanOutcome ScanAndRename(WatchingHost& host, PassPhotos& photos, const AnsiString& name) {
    host.showWait("Searching for barcode...", "");
    host.loadAndScanPhoto(name);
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

void RunWatchPass(WatchingHost& host) {
    {
        const ScopedFlag processing(IsProcessing);
        switch (host.watchingMode()) {
        case WatchMode::RenameAndMove: PassRenameAndMove(host); break;
        case WatchMode::BySpecimen: PassBySpecimen(host); break;
        case WatchMode::PromptEachImage: PassPromptEachImage(host); break;
        case WatchMode::RenameOnly:
            PassRenameOnly(host);
            host.stopWatching();
            break;
        default: break;  // no mode chosen: no pass
        }
    }
    host.closeWaitWindow();
    if (host.abortRequested()) host.setContinueWatching(false);
    ui().processEvents();
}

void PassRenameAndMove(WatchingHost& host) {
    PassPhotos photos(host);
    for (const AnsiString& name : photos.names()) {
        if (!host.continueWatching()) break;
        if (!photos.takes(name)) continue;
        if (ScanAndRename(host, photos, name) == ScanOutcome::Aborted) return;
    }
    MoveCompanionFiles(host);
    host.hideWorkForms();
}

void PassPromptEachImage(WatchingHost& host) {
    PassPhotos photos(host);
    for (const AnsiString& name : photos.names()) {
        if (name.find("tmp") != AnsiString::npos) continue;
        if (!host.continueWatching()) break;
        if (!photos.takes(name)) continue;
        host.bringMainWindowForward();
        host.loadAndScanPhoto(name);
        if (AbortRequested(host)) return;
        const AnsiString number = FieldTable[Field::CatalogNumber].Value;
        if (!number.empty()) photos.gave(RenameAndMoveImage(host, name, number, true, RenameList));
        CountProcessed(host);
    }
    MoveCompanionFiles(host);
    host.hideWorkForms();
    host.hideWaitWindow();
}

void PassBySpecimen(WatchingHost& host) {
    PassPhotos photos(host);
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

    if (photos.names().empty()) {
        MoveCompanionFiles(host);
        host.hideWorkForms();
        return;
    }
    const AnsiString first = photos.names().front();
    if (!photos.takes(first)) {
        host.hideWorkForms();
        return;
    }
    host.bringMainWindowForward();
    host.showWait("Wait...", "Searching for barcode...");
    host.loadAndScanPhoto(first);
    if (AbortRequested(host)) return;
    // The specimen's row is written with its first photo, whatever the window did to
    // IsNewSpecimen meanwhile ("Uncheck All" clears it).
    RenameAndMoveImage(host, first, FieldTable[Field::CatalogNumber].Value, true, RenameList);
    IsNewSpecimen = false;
    host.hideWorkForms();
    host.hideWaitWindow();
    PassBySpecimen(host);
    MoveCompanionFiles(host);
    host.hideWorkForms();
}

void PassRenameOnly(WatchingHost& host) {
    PassPhotos photos(host);
    int total = 0;
    int renamed = 0;
    for (const AnsiString& name : photos.names()) {
        if (!photos.takes(name)) continue;
        BarcodeFound = MatchesBarcodeFormat(RenameOnlyBase(name, host.suffixFormat()), host.catalogFormat());
        if (BarcodeFound) continue;  // already named after a catalog number
        if (!host.continueWatching()) break;
        ++total;
        const ScanOutcome outcome = ScanAndRename(host, photos, name);
        if (outcome == ScanOutcome::Aborted) return;
        if (outcome == ScanOutcome::Numbered) ++renamed;
    }
    ui().showMessage(std::to_string(renamed) + "/" + std::to_string(total) + " renamed");
}
