#pragma once
// Shared set-up of the data-entry window tests: a program folder with a seeded look-up
// database, the main window, the wait window, the field-selection dialog and the data-entry
// window, built as start-up builds them.
#include <functional>
#include <string>
#include <QStringList>
#include <gtest/gtest.h>
#include "AppTestSupport.h"
#include "RecordingUi.h"

class EntryBox;
class QComboBox;

// The reference rows every test can count on.
extern const char* const SeedReferenceTables;

class PhotoWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs SQL on the program folder's database before the windows are built.
    void RunSql(const std::string& sql);
    // Builds the windows with this database choice (0 Vascular, 1 Lichen, 2 Bryophyte).
    // `beforePhotoForm` may change FieldTable (selection, keep flags) first.
    void Start(int database = 0, const std::function<void()>& beforePhotoForm = {});

    // Types into a box as the operator does (each key through the box).
    static void Type(EntryBox& box, const QString& text);

    ProgramFolderFixture program;
    ScopedRecordingUi recorder;
};

// The texts of a combo box's list.
QStringList ListItems(const QComboBox& box);
