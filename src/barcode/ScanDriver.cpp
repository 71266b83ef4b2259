#include "ScanDriver.h"

#include <algorithm>

#include "ScanLine.h"

namespace {

// Photos at most this size both ways are not scanned at all.
constexpr std::int32_t TinyPhotoSide = 100;
// The lines tried first around the last find: this far either way, in both orientations.
constexpr std::int32_t KnownYBand = 100;
// A sweep never reads the last entries of its list.
constexpr std::int32_t UnreadTail = 10;
constexpr int PrescanPumpRows = 10;
constexpr int SettleMs = 100;

// Distance of the lines at the full step: a sixtieth of the picture's height, but at least one
// pixel (and a third of it at least one), so that a photo under 60 pixels high, or under 180
// with a known line, still gets a finite list.
std::int32_t LineStep(std::int32_t height) { return std::max<std::int32_t>(height / 60, 1); }

enum class PassEnd { Done, FoundInKnownYSweep, Stopped };

class ScanRun {
public:
    ScanRun(ScanContext& context, ScanResult& result) : c_(context), result_(result) {}

    PassEnd orientationPass() {
        ScanState& state = c_.State;
        state.BarcodeFound = false;
        const std::int32_t extent = state.ScanVertical ? c_.Image.Width : c_.Image.Height;
        lines_ = ListScanLines(extent, c_.Image.Height, state.KnownY);

        if (state.ScanVertical) {
            c_.Host.writeLog("Prescanning");
            state.PrescanRows.clear();
            if (state.KnownY != 0) {
                // LastYWindow is taken from the settings file as written: any int must work.
                const std::int64_t low = std::int64_t{state.KnownY} - c_.Settings.LastYWindow;
                const std::int64_t high = std::int64_t{state.KnownY} + c_.Settings.LastYWindow;
                std::vector<std::int32_t> window;
                for (std::int32_t line : lines_)
                    if (line > low && line < high) window.push_back(line);
                prescan(window);
                if (!sweep("KnownY GlobalY = ")) return PassEnd::Stopped;
                if (state.BarcodeFound) return PassEnd::FoundInKnownYSweep;
            }
            prescan(lines_);
        }
        return sweep("Normal GlobalY = ") ? PassEnd::Done : PassEnd::Stopped;
    }

    const std::string& text() const { return text_; }

private:
    // Keeps the grey of the given columns (those inside the picture) for every row.
    void prescan(const std::vector<std::int32_t>& columns) {
        const GreyImageView& image = c_.Image;
        std::vector<std::int32_t> inside;
        inside.reserve(columns.size());
        for (std::int32_t column : columns)
            if (column >= 0 && column < image.Width) inside.push_back(column);
        PrescanStore& store = c_.State.PrescanRows;
        store.reset(inside, image.Height);
        for (std::int32_t row = 0; row < image.Height; ++row) {
            if (row % PrescanPumpRows == 0) c_.Host.processMessages();
            store.fillRow(row, image.row(row));
        }
    }

    // Reads the listed lines from position 1 on until a find, a stop, or the unread tail.
    // False when the run flag stopped it.
    bool sweep(const std::string& logPrefix) {
        ScanState& state = c_.State;
        text_.clear();
        const std::int64_t length = static_cast<std::int64_t>(lines_.size());
        for (std::int64_t i = 1; i < length;) {
            state.GlobalY = lines_[static_cast<std::size_t>(i)];
            c_.Host.writeLog(logPrefix + std::to_string(state.GlobalY));
            if (!c_.Host.keepRunning()) {
                text_.clear();
                return false;
            }
            text_ = ReadScanLine(c_);
            ++result_.LinesRead;
            if (state.BarcodeFound) {
                c_.Host.writeLog("Found barcode " + text_);
                state.KnownY = state.GlobalY;
            }
            ++i;
            if (state.BarcodeFound || i >= length - UnreadTail) return true;
        }
        return true;
    }

    ScanContext& c_;
    ScanResult& result_;
    std::vector<std::int32_t> lines_;
    std::string text_;
};

}  // namespace

std::vector<std::int32_t> ListScanLines(std::int32_t extent, std::int32_t height, std::int32_t knownY) {
    const std::int32_t step = LineStep(height);
    std::vector<std::int32_t> lines;
    lines.reserve(static_cast<std::size_t>(3 * (extent / step + 1) + (knownY != 0 ? 2 * KnownYBand : 0)));

    if (knownY != 0) {
        const std::int32_t bandStep = std::max<std::int32_t>(step / 3, 1);  // see LineStep
        const std::int32_t low = std::max<std::int32_t>(knownY - KnownYBand, 0);
        const std::int32_t high = knownY + KnownYBand > extent ? extent - 1 : knownY + KnownYBand;
        for (std::int32_t line = low; line < high; line += bandStep) lines.push_back(line);
    }
    // Coarse first: the whole extent at the full step, then the in-between offsets.
    for (std::int32_t offset : {0, step / 3, (2 * step) / 3})
        for (std::int64_t line = offset; line <= extent; line += step)
            lines.push_back(static_cast<std::int32_t>(line));
    return lines;
}

ScanResult ScanImageForBarcode(ScanContext& context) {
    ScanHost& host = context.Host;
    ScanState& state = context.State;
    ScanResult result;

    host.markLocation("GP1");
    if (context.Image.empty()) {
        // A photo that failed to load must never be reported with the last photo's barcode.
        host.showMessage("Error setting up bitmap...");
        result.HandOff = true;
        return result;
    }
    if (context.Image.Width <= TinyPhotoSide && context.Image.Height <= TinyPhotoSide) return result;

    host.drawPhoto(context.Image);
    result.HandOff = true;
    if (context.Settings.Orientation == ScanOrientation::NoScan) return result;

    host.sleepMs(SettleMs);
    bool both = false;
    switch (context.Settings.Orientation) {
    case ScanOrientation::Horizontal:
        state.ScanVertical = false;
        host.writeLog("Scanning horizontal");
        break;
    case ScanOrientation::Vertical:
        state.ScanVertical = true;
        host.writeLog("Scanning vertical");
        break;
    case ScanOrientation::Both:
        state.ScanVertical = false;
        both = true;
        host.showWait("Scanning for horizontal barcode...", "");
        host.writeLog("Scanning horizontal first...");
        break;
    default:  // nothing chosen: the orientation of the last scan holds
        break;
    }
    host.closePhotoForm();

    // A stop ends the scan at once: no fallback, no hand-off, nothing said about a label.
    const auto stopped = [&] {
        result.HandOff = false;
        result.Stopped = true;
        return result;
    };
    ScanRun run(context, result);
    PassEnd end = run.orientationPass();
    if (end == PassEnd::Stopped) return stopped();
    if (end == PassEnd::FoundInKnownYSweep) {
        result.Text = run.text();
        return result;
    }
    if (!state.BarcodeFound && both && !state.ScanVertical) {
        state.ScanVertical = true;
        host.writeLog("Not found horizontal.  Scanning vertical.");
        host.showWait("Scanning for vertical barcode...", "");
        end = run.orientationPass();
        if (end == PassEnd::Stopped) return stopped();
        if (end == PassEnd::FoundInKnownYSweep) {
            result.Text = run.text();
            return result;
        }
    }

    host.markLocation("GP8");
    result.Text = run.text();
    return result;
}
