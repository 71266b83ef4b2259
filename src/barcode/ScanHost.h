#pragma once
#include <string>
#include "GreyImageView.h"

struct ScanState;

// Everything a scan does to the rest of the program. The program implements it with its log
// and windows; tests record the calls.
class ScanHost {
public:
    virtual ~ScanHost() = default;
    virtual void writeLog(const std::string& text) = 0;
    // A trace mark: the log line "Mark Location: " + tag.
    virtual void markLocation(const std::string& tag) = 0;
    // The wait window; an empty text leaves that line as it was.
    virtual void showWait(const std::string& upper, const std::string& lower) = 0;
    virtual void showMessage(const std::string& text) = 0;
    virtual void processMessages() = 0;
    virtual void sleepMs(int ms) = 0;
    // Draws the photo stretched into the data-entry window's picture.
    virtual void drawPhoto(const GreyImageView& image) = 0;
    virtual void closePhotoForm() = 0;
    // Draws the line of a find (state: GlobalY, ScanVertical, FoundRegionStart/End).
    virtual void drawScanLine(const ScanState& state, int colour) = 0;
    // The run flag: false once the operator stopped watching.
    virtual bool keepRunning() = 0;
};
