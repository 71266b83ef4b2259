#include <csignal>
#include <QApplication>
#include "EditFields.h"
#include "ProcessPhoto.h"
#include "QtUi.h"
#include "Renamer.h"
#include "StartUp.h"

int main(int argc, char** argv)
{
    // A file-size limit must fail the write (which the writers report), not kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    QtUi qtUi;
    setUi(&qtUi);
    return RunProgram(ExecutableFolder(), {[] { new TFieldForm(Form1); }, [] { new TPhotoForm(Form1); }});
}
