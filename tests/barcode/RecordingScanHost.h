#pragma once
// A ScanHost for tests: it records every call in order and answers the run flag from a budget.
#include <string>
#include <vector>
#include "ScanHost.h"
#include "ScanState.h"

class RecordingScanHost : public ScanHost {
public:
    // Every call in order: "log: text", "mark: tag", "wait: upper|lower", "message: text",
    // "pump", "sleep: ms", "photo: WxH", "close", "line: colour GlobalY start end vertical", "run?".
    std::vector<std::string> events;
    // The log file's lines as the program would write them (marks as "Mark Location: tag").
    std::vector<std::string> log;
    int pumps = 0;
    // keepRunning() answers true this many times, then false; negative = always true.
    int runBudget = -1;
    // When false, pumps and run checks are counted but not put into events (long scans).
    bool recordPumps = true;

    void writeLog(const std::string& text) override
    {
        events.push_back("log: " + text);
        log.push_back(text);
    }
    void markLocation(const std::string& tag) override
    {
        events.push_back("mark: " + tag);
        log.push_back("Mark Location: " + tag);
    }
    void showWait(const std::string& upper, const std::string& lower) override
    {
        events.push_back("wait: " + upper + "|" + lower);
    }
    void showMessage(const std::string& text) override { events.push_back("message: " + text); }
    void processMessages() override
    {
        ++pumps;
        if (recordPumps) events.push_back("pump");
    }
    void sleepMs(int ms) override { events.push_back("sleep: " + std::to_string(ms)); }
    void drawPhoto(const GreyImageView& image) override
    {
        events.push_back("photo: " + std::to_string(image.Width) + "x" + std::to_string(image.Height));
    }
    void closePhotoForm() override { events.push_back("close"); }
    void drawScanLine(const ScanState& state, int colour) override
    {
        events.push_back("line: " + std::to_string(colour) + " " + std::to_string(state.GlobalY) + " " +
                         std::to_string(state.FoundRegionStart) + " " + std::to_string(state.FoundRegionEnd) +
                         (state.ScanVertical ? " vertical" : " horizontal"));
    }
    bool keepRunning() override
    {
        if (recordPumps) events.push_back("run?");
        if (runBudget < 0) return true;
        if (runBudget == 0) return false;
        --runBudget;
        return true;
    }

    // The log lines that are trace marks or messages, without pumps: handy for order checks.
    std::vector<std::string> logLines() const { return log; }
    int count(const std::string& event) const
    {
        int n = 0;
        for (const auto& e : events) n += (e == event);
        return n;
    }
};
