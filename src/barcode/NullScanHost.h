#pragma once
#include "ScanHost.h"

// A host without windows: no log, no pause, never stopped. Benchmarks and fuzzing run the
// engine with it (or with a subclass that keeps what it wants).
class NullScanHost : public ScanHost {
public:
    void writeLog(const std::string&) override {}
    void markLocation(const std::string&) override {}
    void showWait(const std::string&, const std::string&) override {}
    void showMessage(const std::string&) override {}
    void processMessages() override {}
    void sleepMs(int) override {}
    void drawPhoto(const GreyImageView&) override {}
    void closePhotoForm() override {}
    void drawScanLine(const ScanState&, int) override {}
    bool keepRunning() override { return true; }
};
