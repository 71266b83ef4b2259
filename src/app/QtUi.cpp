#include "QtUi.h"

#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include "Globals.h"

namespace {

// Boxes sit over the window the operator works in (at start-up, the main window).
int RunBox(QMessageBox::Icon icon, const QString& title, const std::string& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QWidget* over = QApplication::activeWindow() ? QApplication::activeWindow() : MainWindowHandle;
    QMessageBox box(icon, title, QString::fromStdString(text), buttons, over);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

void QtUi::showMessage(const std::string& text)
{
    RunBox(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok, QMessageBox::Ok);
}

bool QtUi::askOkCancel(const std::string& text)
{
    // The program's OK/Cancel boxes all ask whether to go on.
    return RunBox(QMessageBox::NoIcon, QStringLiteral("Continue?"), text, QMessageBox::Ok | QMessageBox::Cancel,
                  QMessageBox::Ok) == QMessageBox::Ok;
}

bool QtUi::askYesNo(const std::string& text, const std::string& caption)
{
    return RunBox(QMessageBox::NoIcon, QString::fromStdString(caption), text, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) == QMessageBox::Yes;
}

void QtUi::showError(const std::string& text)
{
    RunBox(QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtUi::processEvents()
{
    QCoreApplication::processEvents();
}

void QtUi::sleepMs(int ms)
{
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void QtUi::terminate(int exitCode)
{
    // The log is written line by line and closed each time; only stdio buffers remain.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}
