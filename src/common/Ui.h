#pragma once
#include <string>

// The program's one way to talk to the operator. The application installs a Qt
// implementation; tests install a recorder that answers from a script. Texts are UTF-8.
class Ui {
public:
    virtual ~Ui() = default;
    virtual void showMessage(const std::string& text) = 0;
    virtual bool askOkCancel(const std::string& text) = 0;  // true for OK
    // True for Yes; a box with its own caption, Yes the default, no icon.
    virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;
    virtual void showError(const std::string& text) = 0;    // the default error box
    virtual void processEvents() = 0;                       // pump the message queue
    virtual void sleepMs(int ms) = 0;
    [[noreturn]] virtual void terminate(int exitCode) = 0;  // flush the log and end at once
};

// The installed service; a console fallback (messages to stderr, No/Cancel answers) until one is set.
Ui& ui();
void setUi(Ui* service);  // nullptr restores the fallback
