/*
 * Gives the data-entry window tests their common ground: a program folder whose database gets
 * fixed reference rows, the windows built in start-up order, helpers that type keys, read combo
 * lists and read log lines, and generated JPEG pages. SetUp seeds the database before a test calls
 * Start. TearDown deletes the windows through the globals that their constructors fill.
 * ModalWatcher hooks the data-entry window's show events, so a test can act while the window is
 * modal and then close it.
 */
#include "PhotoTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QtTest/QTest>
#include "EditFields.h"
#include "Guarded.h"
#include "Misc.h"
#include "Globals.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "TestJpeg.h"
#include "Wait.h"

// Some names store '&amp;' or '&AMP;' as literal text, not as a decoded ampersand.
const char* const SeedReferenceTables =
    "INSERT INTO Countries VALUES ('United States','Arizona','Pima'),('United States','Arizona','Cochise'),"
    "('United States','Colorado','Boulder'),('Canada','Ontario','Ottawa'),('Canada','Quebec','Montreal'),"
    "('Trinidad &amp; Tobago','Tobago','Saint John');"
    "INSERT INTO VascSciName VALUES ('Pinus ponderosa Douglas ex C. Lawson'),('Pinus edulis Engelm.'),"
    "('Pinguicula vulgaris L.'),('Quercus alba L.'),('Abies lasiocarpa var. arizonica (Merriam) Lemmon'),"
    "('Pseudotsuga menziesii (Mirb.) Franco'),('Rubus idaeus &amp; allies');"
    "INSERT INTO LichSciName VALUES ('Cladonia rangiferina (L.) Weber ex F.H. Wigg.'),('Usnea florida (L.) Weber');"
    "INSERT INTO LichExsiccati VALUES ('Cladoniae Exs.','Cladoniae exsiccatae',202),"
    "('Lich. Gr. Exs.','Lichenes Graeci',101),('Flora &AMP; Lich.','Flora and lichens',303);"
    "INSERT INTO BryoExsiccati VALUES ('Musci Exs.','Musci exsiccati',404);";

void PhotoWindowTest::SetUp()
{
    TestApplication();
    RunSql(SeedReferenceTables);
}

void PhotoWindowTest::TearDown()
{
    // Deletes the two child windows before their owner, Form1.
    delete PhotoForm;
    delete FieldForm;
    delete Form1;
}

void PhotoWindowTest::RunSql(const std::string& sql)
{
    sqlite3* db = nullptr;
    // Opens the file read-write without SQLITE_OPEN_CREATE, so the database must already be in the
    // program folder. On failure, ASSERT_EQ returns from RunSql before the exec runs.
    ASSERT_EQ(sqlite3_open_v2(program.file("Quenwick.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // sqlite3_exec runs the statements in order and stops at the first failure, whose message is
    // added to the failed expectation. sqlite3_free accepts the null error left by a success.
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

void PhotoWindowTest::Start(int database, const std::function<void()>& beforePhotoForm)
{
    // Registered before TForm1 is built, because building the windows shows this message. Once
    // every window exists, the code checks that it was shown.
    recorder->expectMessage("Select either Code 39 or Code 128");
    new TForm1(program.folder());
    new TWaitForm(Form1);
    // The database choice is set after the wait window is built but before the field dialog and
    // the data-entry window are built.
    Form1->DatabaseGroup->setItemIndex(database);
    new TFieldForm(Form1);
    if (beforePhotoForm) beforePhotoForm();
    new TPhotoForm(Form1);
    ASSERT_TRUE(recorder->allExpectedShown());
}

void PhotoWindowTest::Type(EntryBox& box, const QString& text)
{
    QTest::keyClicks(&box, text);
}

QStringList ListItems(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}

std::string EncodeJpeg(const std::vector<std::uint8_t>& grey, int width, int height, const JpegSpec& spec)
{
    JpegEncoding encoding;
    encoding.components = spec.colour ? 3 : 1;
    encoding.quality = spec.quality;
    encoding.progressive = spec.progressive;
    encoding.fullColourResolution = spec.fullColourResolution;
    if (!spec.colour) return EncodeJpegPixels(grey, width, height, encoding);
    std::vector<std::uint8_t> rgb(grey.size() * 3);
    // Grey pixel i fills bytes 3i, 3i+1 and 3i+2. For example, the grey at index 2 goes to bytes 6
    // to 8, so the picture stays grey even though it has three components.
    for (std::size_t i = 0; i < grey.size(); ++i) rgb[3 * i] = rgb[3 * i + 1] = rgb[3 * i + 2] = grey[i];
    return EncodeJpegPixels(rgb, width, height, encoding);
}

std::vector<std::uint8_t> QuarterPicture(int width, int height, const std::uint8_t quarters[4])
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = quarters[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
    return pixels;
}

ModalWatcher::ModalWatcher(std::function<void()> whileShown, int result)
    : whileShown_(std::move(whileShown)), result_(result)
{
    // PhotoForm must already exist when a watcher is built, because the filter is installed on it
    // at once.
    PhotoForm->installEventFilter(this);
}

ModalWatcher::~ModalWatcher()
{
    // The null check lets a watcher outlive the data-entry window.
    if (PhotoForm) PhotoForm->removeEventFilter(this);
}

bool ModalWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // Only a show of the window as a modal dialog counts; a plain show passes through without a
    // callback.
    if (watched == PhotoForm && event->type() == QEvent::Show && PhotoForm->isModal()) {
        ++showings;
        // The timer callback runs after the show, inside the modal loop. Because the timer is tied
        // to PhotoForm, it is dropped if the window is deleted first. done(result_) ends the loop
        // unless whileShown_ has already hidden the window.
        QTimer::singleShot(0, PhotoForm, guarded([this] {
            if (whileShown_) whileShown_();
            if (PhotoForm->isVisible()) PhotoForm->done(result_);
        }));
    }
    // Handing the event to the base filter leaves it unconsumed, so the window still shows.
    return QObject::eventFilter(watched, event);
}

std::vector<std::string> LogLines()
{
    std::vector<std::string> lines;
    std::string text = ReadFileBytes(LogFilePath());
    std::size_t start = 0;
    while (start < text.size()) {
        // Splits on "\r\n". A last line without one runs to the end of the text, and start then
        // passes the end and stops the loop. An empty file gives no lines.
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // "hh:mm:ss: " before each line
        lines.push_back(line.size() >= 10 ? line.substr(10) : line);
        start = end + 2;
    }
    return lines;
}

int LogCount(const std::string& line)
{
    const std::vector<std::string> lines = LogLines();
    // Compares whole lines after the time prefix is dropped, so a match must be exact.
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
