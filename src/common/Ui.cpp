#include "Ui.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <QCoreApplication>

namespace {
// Until the application installs its service: messages go to stderr and every question is declined.
class ConsoleUi final : public Ui {
public:
    void showMessage(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    bool askOkCancel(const std::string& text) override
    {
        std::fprintf(stderr, "%s [Cancel]\n", text.c_str());
        return false;
    }
    bool askYesNo(const std::string& text, const std::string&) override
    {
        std::fprintf(stderr, "%s [No]\n", text.c_str());
        return false;
    }
    void showError(const std::string& text) override { std::fprintf(stderr, "Error: %s\n", text.c_str()); }
    void processEvents() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    void sleepMs(int ms) override
    {
        if (ms <= 0)
            return;
        timespec wait{ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&wait, &wait) != 0) {
        }
    }
    [[noreturn]] void terminate(int exitCode) override
    {
        // The log is never held open, so only the standard streams need flushing.
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
};

ConsoleUi consoleUi;
Ui* installed = nullptr;
}  // namespace

Ui& ui()
{
    return installed ? *installed : consoleUi;
}

void setUi(Ui* service)
{
    installed = service;
}
