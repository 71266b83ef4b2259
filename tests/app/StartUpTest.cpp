// The whole start-up and shut-down, each run in a child process so the exit code can be seen.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QTimer>
#include "AppTestSupport.h"
#include "Renamer.h"
#include "StartUp.h"
#include "Wait.h"
#include "Web.h"

namespace {

// Comma-separated text rather than a database file; written as Quenwick.db, it makes start-up fail
// with "file is not a database".
const std::string NotADatabase = "CatalogNumber,Collector\r\nQZX0000001,Smith\r\n";

// Starts the program in the child: `inLoop` runs once the event loop is going.
void StartProgram(const std::string& folder, std::function<void()> inLoop)
{
    // QApplication keeps a reference to argc and uses argv, so both must outlive app; the program
    // name sits in a writable array because argv needs char*.
    int argc = 1;
    char name[] = "quenwick";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    StderrUi stderrUi;
    // Messages and errors go to stderr as "[message]" and "[error]" lines, which is what the
    // EXPECT_EXIT patterns below match.
    setUi(&stderrUi);
    // A zero-delay timer fires only once RunProgram's event loop is running; it first prints a
    // line that says "hidden" only for a form that exists and is not visible, then runs the case's
    // action.
    QTimer::singleShot(0, [&] {
        std::fprintf(stderr, "[windows] wait %s, web %s\n", WaitForm && !WaitForm->isVisible() ? "hidden" : "?",
                     WebForm && !WebForm->isVisible() ? "hidden" : "?");
        inLoop();
    });
    // std::exit hands RunProgram's result to the parent test as the child's exit code; it does not
    // unwind, so app and stderrUi are never destroyed.
    std::exit(RunProgram(folder));
}

TEST(StartUp, DatabaseThatCannotBeOpenedEndsWithCodeOneAndCreatesNothing)
{
    struct Case {
        const char* name;
        const char* fileContent;  // nullptr: no Quenwick.db at all
        const char* stderrPattern;
    };
    const Case cases[] = {
        {"missing", nullptr, "\\[message\\] Error: unable to open database file"},
        {"text file", NotADatabase.c_str(), "\\[message\\] Error: file is not a database"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolderFixture program(false);
        if (c.fileContent) WriteFileBytes(program.file("Quenwick.db"), c.fileContent);
        // The child's stderr must contain the case's pattern, and its exit code must be 1.
        EXPECT_EXIT(StartProgram(program.folder(), [] {}), testing::ExitedWithCode(1), c.stderrPattern);
        // A failed open must leave the folder exactly as it was: the one file, byte for byte, and
        // nothing new beside it.
        if (c.fileContent) {
            EXPECT_EQ(program.entries(), std::vector<std::string>{"Quenwick.db"});
            EXPECT_EQ(ReadFileBytes(program.file("Quenwick.db")), c.fileContent);
        } else {
            EXPECT_TRUE(program.entries().empty());
        }
    }
}

TEST(StartUp, ExceptionEscapingStartUpIsShownAndEndsWithCodeOne)
{
    // A program folder that is gone cannot be selected in the watched-folder list.
    ProgramFolderFixture program;
    // The folder passed names a subfolder that was never made, so the failure comes from inside
    // RunProgram and must still be reported as an "[error]" line with code 1.
    EXPECT_EXIT(StartProgram(program.folder() + "gone/", [] {}), testing::ExitedWithCode(1),
                "\\[error\\] Cannot select folder .*/gone: No such file or directory");
}

TEST(StartUp, ClosingTheWindowOrExitEndsWithCodeZero)
{
    struct Case {
        const char* name;
        void (*end)();
    };
    // The actions capture nothing, so the lambdas convert to the plain function pointers in Case.
    const Case cases[] = {
        {"window closed", [] { Form1->close(); }},
        {"File > Exit", [] { Form1->Exit1->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolderFixture program;
        // The start-up message must appear before the window line, and both the wait and web forms
        // must exist and be hidden by the time the loop runs.
        EXPECT_EXIT(StartProgram(program.folder(), c.end), testing::ExitedWithCode(0),
                    "\\[message\\] Select either Code 39 or Code 128\n\\[windows\\] wait hidden, web hidden\n");
    }
}

}  // namespace
