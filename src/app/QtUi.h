#pragma once
#include "Ui.h"

// The Ui service with Qt message boxes, for the running program.
class QtUi : public Ui {
public:
    void showMessage(const std::string& text) override;
    bool askOkCancel(const std::string& text) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    void showError(const std::string& text) override;
    void processEvents() override;
    void sleepMs(int ms) override;
    [[noreturn]] void terminate(int exitCode) override;
};
