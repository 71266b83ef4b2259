// Our barcode scan against ZXing-cpp on the same grey images.
//
//   scan_photos [--orientation horizontal|vertical|both] [--code 39|128] [--format F]
//               [--carry-known-y] [--log] photo.jpg...
//
// One tab-separated line per photo: file, text, decode_ms, scan_ms, lines_read, zxing_text,
// zxing_ms; then a summary line with the medians and the scan/zxing ratio. Our scan runs
// without the 100 ms settling pause and logs to memory, so its time is the engine's own.
// --log prints each photo's scan log to stderr.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

// The macro must be defined before the ZXing header is included so that Result::text() returns a
// UTF-8 std::string.
#define ZX_USE_UTF8 1  // Result::text() as UTF-8 std::string
#include <ZXing/ReadBarcode.h>

#include "BenchTiming.h"
#include "GreyJpegLoader.h"
#include "NullScanHost.h"
#include "ScanDriver.h"

namespace {

// Keeps the log in memory; no windows, no pause, never stopped.
class BenchHost : public NullScanHost {
public:
    // One entry per call, in call order. A fresh host is built for each photo, so each log holds
    // only that photo's scan.
    std::vector<std::string> log;

    void writeLog(const std::string& text) override { log.push_back(text); }
    // The prefixes set marks and messages apart from plain log text in the --log output.
    void markLocation(const std::string& tag) override { log.push_back("Mark Location: " + tag); }
    void showMessage(const std::string& text) override { log.push_back("Message: " + text); }
};

struct Options {
    ScanSettings Settings;
    bool CarryKnownY = false;
    bool PrintLog = false;
    std::vector<std::string> Files;
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "scan_photos: %s\n"
                 "usage: scan_photos [--orientation horizontal|vertical|both] [--code 39|128]\n"
                 "                   [--format F] [--carry-known-y] [--log] photo.jpg...\n",
                 problem);
    std::exit(2);
}

// Unless overridden, settings are both orientations, Code 128 and the format string below. Options
// and photo names may be mixed in any order.
Options ParseOptions(int argc, char** argv) {
    Options options;
    options.Settings.Orientation = ScanOrientation::Both;
    options.Settings.CodeType = BarcodeType::Code128;
    options.Settings.Format = "QZX0######";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as this option's value by advancing i, so the loop then skips
        // it; for "--code 39", i is left on "39".
        auto value = [&]() -> std::string {
            // Usage never returns, so argv[++i] is read only when a value exists.
            if (i + 1 >= argc) Usage(("missing value after " + arg).c_str());
            return argv[++i];
        };
        if (arg == "--orientation") {
            const std::string v = value();
            if (v == "horizontal") options.Settings.Orientation = ScanOrientation::Horizontal;
            else if (v == "vertical") options.Settings.Orientation = ScanOrientation::Vertical;
            else if (v == "both") options.Settings.Orientation = ScanOrientation::Both;
            else Usage("unknown orientation");
        } else if (arg == "--code") {
            const std::string v = value();
            if (v == "39") options.Settings.CodeType = BarcodeType::Code39;
            else if (v == "128") options.Settings.CodeType = BarcodeType::Code128;
            else Usage("unknown code type");
        } else if (arg == "--format") {
            options.Settings.Format = value();
        } else if (arg == "--carry-known-y") {
            options.CarryKnownY = true;
        } else if (arg == "--log") {
            options.PrintLog = true;
        } else if (arg.rfind("--", 0) == 0) {
            Usage(("unknown option " + arg).c_str());
        } else {
            options.Files.push_back(arg);
        }
    }
    if (options.Files.empty()) Usage("no photos named");
    return options;
}



// Replacing tab, CR and LF with spaces keeps each photo on one output line of seven columns;
// "AB\tC" prints as "AB C".
std::string Clean(std::string text) {  // a barcode could hold a tab or a line break
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);

    ZXing::DecodeHints hints;
    // ZXing searches for both code types whatever --code says, so its column is not limited to the
    // chosen type.
    hints.setFormats(ZXing::BarcodeFormat::Code39 | ZXing::BarcodeFormat::Code128);

    std::vector<double> decodeMs, scanMs, zxingMs;
    // This state outlives the loop, so with --carry-known-y each scan starts from whatever the
    // previous photo's scan left. Otherwise each photo gets the default-constructed state made
    // below.
    ScanState carried;
    for (const std::string& file : options.Files) {
        GreyBitmap grey;
        auto start = std::chrono::steady_clock::now();
        const GreyJpegReport report = LoadGreyJpeg(file, grey);
        const double decode = MsSince(start);
        // A report that is not clean is printed, but the photo is still processed; only Loaded
        // decides whether its pixels are used.
        if (!report.clean()) std::fprintf(stderr, "%s: %s\n", file.c_str(), report.Message.c_str());

        GreyImageView view;
        // Rows are packed, so the stride equals the width. A photo that failed to load is still
        // scanned, with a default-constructed view.
        if (report.Loaded) view = GreyImageView{grey.Width, grey.Height, grey.Pixels.data(), grey.Width};

        ScanState fresh;
        ScanState& state = options.CarryKnownY ? carried : fresh;
        BenchHost host;
        ScanContext context{host, options.Settings, state, view};
        start = std::chrono::steady_clock::now();
        // Only this call lies inside the timed span; building the host and context is left out of
        // scan_ms.
        const ScanResult result = ScanImageForBarcode(context);
        const double scan = MsSince(start);

        std::string zxingText;
        double zxing = 0;
        if (report.Loaded) {
            start = std::chrono::steady_clock::now();
            const ZXing::Result found =
                ZXing::ReadBarcode(ZXing::ImageView(grey.Pixels.data(), grey.Width, grey.Height,
                                                    ZXing::ImageFormat::Lum),
                                   hints);
            zxing = MsSince(start);
            // An invalid result leaves the ZXing text column empty. zxing_ms stays 0 for a photo
            // that did not load.
            if (found.isValid()) zxingText = found.text();
        }

        if (report.Loaded) {  // a photo that did not load says nothing about either reader's speed
            decodeMs.push_back(decode);
            scanMs.push_back(scan);
            zxingMs.push_back(zxing);
        }
        // Every photo gets a line, loaded or not; the times of photos that did not load are kept
        // out of the medians.
        std::printf("%s\t%s\t%.1f\t%.1f\t%d\t%s\t%.1f\n", file.c_str(), Clean(result.Text).c_str(), decode, scan,
                    result.LinesRead, Clean(zxingText).c_str(), zxing);
        // Flushing after each photo lets the output be followed while later photos are still being
        // scanned.
        std::fflush(stdout);
        if (options.PrintLog)
            for (const std::string& line : host.log) std::fprintf(stderr, "%s: %s\n", file.c_str(), line.c_str());
    }

    // The medians cover loaded photos only, while the photo count in the summary is every named
    // file.
    const double s = Median(scanMs), z = Median(zxingMs);
    std::printf("summary: %zu photos, decode median %.1f ms, scan median %.1f ms, zxing median %.1f ms, "
                "scan/zxing ratio %.2f\n",
                options.Files.size(), Median(decodeMs), s, z, z > 0 ? s / z : 0.0);
    return 0;
}
