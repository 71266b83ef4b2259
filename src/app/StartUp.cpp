/*
 * Finds the executable's folder, creates the program's windows in a fixed order and runs the Qt
 * event loop. Any exception during creation or the loop is shown as an error and ends the process
 * with code 1.
 */
#include "StartUp.h"

#include <exception>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include "About.h"
#include "Help.h"
#include "LogViewer.h"
#include "Renamer.h"
#include "Ui.h"
#include "Wait.h"
#include "Web.h"

AnsiString ExecutableFolder()
{
    // /proc/self/exe is the Linux link to the running binary; canonicalFilePath resolves it to the
    // real file.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QString folder = QFileInfo(exe).absolutePath();
    if (!folder.endsWith('/')) folder += '/';
    return ToAnsi(folder);
}

int RunProgram(const AnsiString& programFolder, const std::vector<std::function<void()>>& laterWindows)
{
    QApplication::setApplicationName("Quenwick");
    try {
        // The main window first: its constructor builds FieldTable, which the data-entry
        // window and the field-selection dialog need.
        new TForm1(programFolder);
        new TAboutBox(Form1);
        new THelpForm(Form1);
        new TLogViewerForm(Form1);
        new TWaitForm(Form1);
        new TWebForm(Form1);
        // These run after all of the main window's own windows exist, in the order given.
        for (const auto& create : laterWindows) create();
        QApplication::exec();
    } catch (const std::exception& e) {
        ui().showError(e.what());
        ui().terminate(1);
    } catch (...) {
        ui().showError("");
        ui().terminate(1);
    }
    // The event loop's own exit code is not passed on; a normal end returns 0.
    return 0;
}
