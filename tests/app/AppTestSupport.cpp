/*
 * Supplies the shared pieces of the main-window tests: one QApplication built on first use, a
 * temporary program folder that can start with a database from the empty-database tool, and a Ui
 * that prints every box to stderr and declines every question.
 */
#include "AppTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <QApplication>
#include "EmptyDatabase.h"

QApplication& TestApplication()
{
    static int argc = 1;
    static char name[] = "quenwick-test";
    static char* argv[] = {name, nullptr};
    // The offscreen platform is set before the QApplication is built, and only when the
    // environment leaves it unset, so a run can still choose its own.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

ProgramFolderFixture::ProgramFolderFixture(bool withDatabase)
{
    if (!withDatabase) return;
    std::string error;
    EXPECT_EQ(CreateEmptyDatabase(file("Quenwick.db"), error), EmptyDatabaseResult::Created) << error;
}

std::vector<std::string> ProgramFolderFixture::entries() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void StderrUi::showMessage(const std::string& text)
{
    std::fprintf(stderr, "[message] %s\n", text.c_str());
}

bool StderrUi::askOkCancel(const std::string& text)
{
    std::fprintf(stderr, "[okcancel] %s\n", text.c_str());
    return false;
}

bool StderrUi::askYesNo(const std::string& text, const std::string&)
{
    std::fprintf(stderr, "[yesno] %s\n", text.c_str());
    return false;
}

void StderrUi::showError(const std::string& text)
{
    std::fprintf(stderr, "[error] %s\n", text.c_str());
}

void StderrUi::processEvents()
{
    QCoreApplication::processEvents();
}

void StderrUi::terminate(int exitCode)
{
    std::fflush(nullptr);
    // _Exit runs no atexit handlers or destructors, so stdio is flushed first or the text the
    // parent checks could be lost.
    std::_Exit(exitCode);
}
