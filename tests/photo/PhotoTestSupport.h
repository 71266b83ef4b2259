#pragma once
// Shared set-up of the data-entry window tests: a program folder with a seeded look-up
// database, the main window, the wait window, the field-selection dialog and the data-entry
// window, built as start-up builds them.
#include <cstdint>
#include <functional>
#include <vector>
#include <QObject>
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

// JPEG bytes of a grey picture (rows top to bottom, no padding), written as a camera writes
// them (three colour components) unless asked for one; progressive on request.
struct JpegSpec {
    bool colour = true;
    bool progressive = false;
    int quality = 92;
    bool fullColourResolution = false;  // 4:4:4 instead of the camera's 4:2:0
};
std::string EncodeJpeg(const std::vector<std::uint8_t>& grey, int width, int height, const JpegSpec& spec = {});
// A page of the given grey with a darker square in each quarter, for pictures that show where they are.
std::vector<std::uint8_t> QuarterPicture(int width, int height, const std::uint8_t quarters[4]);

// Watches the data-entry window's modal showings: each time it appears, `whileShown` runs inside
// its loop (it may read the boxes), then the window ends with `result` unless whileShown ended it.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(std::function<void()> whileShown = {}, int result = 1);
    ~ModalWatcher() override;
    int showings = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> whileShown_;
    int result_;
};

// The log file's lines.
std::vector<std::string> LogLines();
// How many log lines equal the text.
int LogCount(const std::string& line);
