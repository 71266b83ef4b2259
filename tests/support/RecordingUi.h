#pragma once
// A Ui service for tests: it answers the boxes from a script, in order, and fails the test
// on any box it was not told to expect. Install it with ScopedRecordingUi.
#include <deque>
#include <functional>
#include <string>
#include <vector>
#include "Ui.h"

// Thrown by RecordingUi::terminate so a test can see the exit code.
struct TerminateCalled {
    int code;
};

class RecordingUi : public Ui {
public:
    enum class Kind { Message, OkCancel, YesNo, Error };
    struct Box {
        Kind kind;
        std::string text;
        bool answer = false;
        std::string caption;  // a Yes/No question's own caption
    };

    // The next box must be of this kind; an empty text accepts any text, otherwise the text must equal it.
    RecordingUi& expectMessage(std::string text = {});
    RecordingUi& expectOkCancel(std::string text, bool ok);
    RecordingUi& expectYesNo(std::string text, bool yes);
    RecordingUi& expectError(std::string text = {});

    void showMessage(const std::string& text) override;
    bool askOkCancel(const std::string& text) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    void showError(const std::string& text) override;
    void processEvents() override;  // counts pumps; runs Qt's queue when a QCoreApplication exists
    void sleepMs(int ms) override;  // records the wait; sleeps for real only when realSleep is set
    [[noreturn]] void terminate(int exitCode) override;

    std::vector<Box> shown;       // every box, in order
    std::vector<int> sleeps;      // every sleepMs argument
    int pumps = 0;
    bool realSleep = false;
    std::function<void(int ms)> onSleep;  // runs after each recorded wait (e.g. to let go of a lock)
    bool unexpectedBoxes() const { return unexpected_ > 0; }
    bool allExpectedShown() const { return script_.empty(); }

private:
    bool take(Kind kind, const std::string& text);
    std::deque<Box> script_;
    int unexpected_ = 0;
};

// Installs a RecordingUi for its lifetime and checks at the end that every expected box was shown.
class ScopedRecordingUi {
public:
    ScopedRecordingUi();
    ~ScopedRecordingUi();
    RecordingUi& operator*() { return ui_; }
    RecordingUi* operator->() { return &ui_; }

private:
    RecordingUi ui_;
};
