// Start-up with the field-selection dialog and the data-entry window as windows 7 and 8.
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QApplication>
#include <QTimer>
#include "AppTestSupport.h"
#include "EditFields.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Guarded.h"
#include "ProcessPhoto.h"
#include "Renamer.h"
#include "StartUp.h"

namespace {

// Runs the whole program start-up inside the death-test child, so the QApplication and every
// window exist only in that process. std::exit ends the child with RunProgram's result, which the
// test expects to be 0.
void StartProgram(const std::string& folder)
{
    // QApplication keeps references to argc and argv, so both must outlive app. They do, because
    // std::exit never returns from this function.
    int argc = 1;
    char name[] = "quenwick";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    StderrUi stderrUi;
    setUi(&stderrUi);
    // A zero-delay timer fires only once the event loop that RunProgram enters is running, after
    // start-up has built its windows. Closing Form1 at the end of the check lets the loop finish.
    QTimer::singleShot(0, guarded([] {
        // Both built from the field table, hidden, the data-entry window last.
        QStringList windows;
        for (const QWidget* window : QApplication::topLevelWidgets()) {
            const QString name = window->metaObject()->className();
            // Keeps only class names made of 'T' followed by a capital letter, such as TForm1,
            // which leaves out Qt's own top-level widgets.
            if (name.startsWith('T') && name.size() > 1 && name[1].isUpper()) windows << name;
        }
        windows.sort();
        std::fprintf(stderr, "[windows] %s; field dialog %s, data entry %s, rows %zu\n",
                     qPrintable(windows.join(' ')), FieldForm && FieldForm->isHidden() ? "hidden" : "?",
                     PhotoForm && PhotoForm->isHidden() && PhotoFormCreated ? "hidden" : "?",
                     static_cast<std::size_t>(std::count_if(FieldTable.begin(), FieldTable.end(),
                                                            [](const FieldRecord& r) {
                                                                // Counts the FieldTable rows whose entry box, keep
                                                                // box and select box were all created; the test
                                                                // expects 27.
                                                                return r.EntryControl && r.KeepBox && r.SelectBox;
                                                            })));
        Form1->close();
    }));
    // The two hooks build the field dialog and then the data-entry window, both with Form1 as
    // owner.
    std::exit(RunProgram(folder, {[] { new TFieldForm(Form1); }, [] { new TPhotoForm(Form1); }}));
}

TEST(PhotoStartUp, TheFieldDialogAndTheDataEntryWindowComeLast)
{
    ProgramFolderFixture program;
    // The pattern is a regular expression matched against the child's stderr, so the brackets are
    // escaped. The window names are sorted first, so their order does not depend on creation.
    EXPECT_EXIT(StartProgram(program.folder()), testing::ExitedWithCode(0),
                "\\[message\\] Select either Code 39 or Code 128\n"
                "\\[windows\\] TAboutBox TFieldForm TForm1 THelpForm TLogViewerForm TPhotoForm TWaitForm TWebForm; "
                "field dialog hidden, data entry hidden, rows 27\n");
}

}  // namespace
