#pragma once
// Shared set-up of the main-window tests.
#include <string>
#include <vector>
#include "TempDir.h"
#include "Ui.h"

class QApplication;

// The process's one QApplication (offscreen in the test runs).
QApplication& TestApplication();

// A temporary program folder; with a database made by the empty-database tool unless told otherwise.
class ProgramFolderFixture {
public:
    explicit ProgramFolderFixture(bool withDatabase = true);
    std::string folder() const { return dir_.path() + "/"; }
    std::string file(const std::string& name) const { return dir_.file(name); }
    std::vector<std::string> entries() const;  // names in the folder, sorted

private:
    TempDir dir_;
};

// For death tests: every box is written to stderr with its kind, questions are declined,
// and terminate ends the process for real, so the parent can check the exit code and the text.
class StderrUi : public Ui {
public:
    void showMessage(const std::string& text) override;
    bool askOkCancel(const std::string& text) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    void showError(const std::string& text) override;
    void processEvents() override;
    void sleepMs(int) override {}
    [[noreturn]] void terminate(int exitCode) override;
};
