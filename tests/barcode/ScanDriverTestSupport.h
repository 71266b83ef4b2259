#pragma once
// Shared pieces of the scan driver tests: pictures, a scan run with a recording host, and
// helpers that read the recorded log.
#include <cstdint>
#include <string>
#include <vector>

#include "LabelPhoto.h"
#include "RecordingScanHost.h"
#include "ScanDriver.h"

// A flat light picture: no contrast anywhere, so no line finds anything.
inline LabelPhoto BlankPhoto(int width, int height) {
    LabelPhoto photo;
    photo.Width = width;
    photo.Height = height;
    photo.Pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 200);
    return photo;
}

inline GreyImageView ViewOf(const LabelPhoto& photo) {
    return GreyImageView{photo.Width, photo.Height, photo.Pixels.empty() ? nullptr : photo.Pixels.data(),
                         photo.Width};
}

struct ScanRunResult {
    ScanResult Result;
    RecordingScanHost Host;
};

inline void RunScan(ScanRunResult& run, const GreyImageView& image, const ScanSettings& settings, ScanState& state) {
    run.Host.recordPumps = false;
    ScanContext context{run.Host, settings, state, image};
    run.Result = ScanImageForBarcode(context);
}

// The numbers logged after a sweep prefix ("Normal GlobalY = "), in order.
inline std::vector<std::int32_t> LoggedLines(const RecordingScanHost& host, const std::string& prefix) {
    std::vector<std::int32_t> lines;
    for (const std::string& event : host.events)
        if (event.rfind("log: " + prefix, 0) == 0) lines.push_back(std::stoi(event.substr(5 + prefix.size())));
    return lines;
}

// The recorded events with each sweep folded into one entry ("sweep: Normal GlobalY = ")
// and the line decoder's and finders' own marks, log lines and found-line drawing left out,
// for order checks.
inline std::vector<std::string> ScanOutline(const RecordingScanHost& host) {
    std::vector<std::string> outline;
    for (const std::string& event : host.events) {
        const bool finderMark = event.rfind("mark: ", 0) == 0 && event != "mark: GP1" && event != "mark: GP8";
        if (finderMark || event.rfind("line: ", 0) == 0 || event.rfind("log: ---> Found in", 0) == 0) continue;
        std::string entry = event;
        for (const char* prefix : {"Normal GlobalY = ", "KnownY GlobalY = "})
            if (event.rfind(std::string("log: ") + prefix, 0) == 0) entry = std::string("sweep: ") + prefix;
        if (entry.rfind("sweep: ", 0) == 0 && !outline.empty() && outline.back() == entry) continue;
        outline.push_back(entry);
    }
    return outline;
}
