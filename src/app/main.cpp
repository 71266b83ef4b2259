#include <QApplication>
#include "QtUi.h"
#include "StartUp.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtUi qtUi;
    setUi(&qtUi);
    return RunProgram(ExecutableFolder());
}
