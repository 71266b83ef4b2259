// One photo of a watching pass: load it, scan it for its label and hand the result on.
#include <chrono>
#include <QLabel>
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "PhotoLoad.h"
#include "ProcessPhoto.h"
#include "ScanDriver.h"
#include "Ui.h"
#include "Wait.h"

namespace {

std::function<void(int)>& BeforeLineHook()
{
    static std::function<void(int)> hook;
    return hook;
}

// The scan's effects on the program: its log, the wait window, the photo view, the run flag.
class ProgramScanHost : public ScanHost {
public:
    explicit ProgramScanHost(PhotoHost& host) : host_(host) {}

    void writeLog(const std::string& text) override { WriteLog(text); }
    void markLocation(const std::string& tag) override { MarkLocation(tag); }
    void showWait(const std::string& upper, const std::string& lower) override { ShowWait(upper, lower); }
    void showMessage(const std::string& text) override { ui().showMessage(text); }
    // The engine asks at every scan line; a pump every few milliseconds keeps the windows
    // just as alive and leaves the scan its speed.
    void processMessages() override
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPump_ < PumpInterval) return;
        lastPump_ = now;
        ui().processEvents();
    }
    void sleepMs(int ms) override { ui().sleepMs(ms); }
    void drawPhoto(const GreyImageView& image) override { DrawIntoImage1(image); }
    void closePhotoForm() override { PhotoForm->hide(); }
    bool keepRunning() override
    {
        if (BeforeLineHook()) BeforeLineHook()(++lines_);
        return host_.runFlag();
    }

    void drawScanLine(const ScanState& state, int colour) override
    {
        GlobalY = state.GlobalY;
        ScanVertical = state.ScanVertical;
        FoundRegionStart = state.FoundRegionStart;
        FoundRegionEnd = state.FoundRegionEnd;
        if (colour != 0 || host_.demoMode()) DrawScanLine(colour);
        // A debugging aid: stop at each find, Cancel ends the scan and watching.
        if (host_.pauseEachLine() && !ui().askOkCancel(std::to_string(GlobalY))) host_.setRunFlag(false);
    }

private:
    static constexpr std::chrono::milliseconds PumpInterval{10};
    PhotoHost& host_;
    std::chrono::steady_clock::time_point lastPump_{};
    int lines_ = 0;
};

// The engine's state between photos; the program's globals are copied in and out around a scan.
ScanState& EngineState()
{
    static ScanState state;
    return state;
}

void CopyGlobalsIn(ScanState& state)
{
    state.KnownY = KnownY;
    state.GlobalY = GlobalY;
    state.BarcodeFound = BarcodeFound;
    state.FoundRegionStart = FoundRegionStart;
    state.FoundRegionEnd = FoundRegionEnd;
    state.ScanVertical = ScanVertical;
}

void CopyGlobalsOut(const ScanState& state)
{
    KnownY = state.KnownY;
    GlobalY = state.GlobalY;
    BarcodeFound = state.BarcodeFound;
    FoundRegionStart = state.FoundRegionStart;
    FoundRegionEnd = state.FoundRegionEnd;
    ScanVertical = state.ScanVertical;
}

}  // namespace

void PhotoScanTestHooks::BeforeLine(std::function<void(int n)> action)
{
    BeforeLineHook() = std::move(action);
}

PhotoOutcome LoadAndScanPhoto(PhotoHost& host, const AnsiString& file)
{
    // A photo that cannot be read must never go on under the number of the photo before.
    FieldTable[Field::CatalogNumber].Value.clear();
    EntryOf(Field::CatalogNumber).setText(QString());
    BarcodeFound = false;
    const PhotoOutcome loaded = LoadPhoto(host, file);
    if (loaded != PhotoOutcome::Loaded) return loaded;
    // Stop Watching clicked during the tries: the photo stays as it is, unscanned.
    if (!host.runFlag()) return PhotoOutcome::Stopped;

    const ScanSettings settings = host.scanSettings();
    ProgramScanHost scanHost(host);
    ScanState& state = EngineState();
    CopyGlobalsIn(state);
    ScanContext context{scanHost, settings, state, ViewOf(ScanBitmap)};
    const ScanResult result = ScanImageForBarcode(context);
    CopyGlobalsOut(state);
    // A scan cut short has read no label: handing it off would ask for a number or rename the
    // photo after a stop.
    if (result.Stopped) return PhotoOutcome::Stopped;
    if (result.HandOff) HandOffScanResult(host, result.Text);
    return PhotoOutcome::Loaded;
}
