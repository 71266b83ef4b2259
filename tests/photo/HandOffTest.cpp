// The hand-off after a scan in each watching mode: what the boxes show, whether the photo's
// XMP is read and whether the window is shown.
#include <cstdio>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include "FieldTable.h"
#include "FolderList.h"
#include "Globals.h"
#include "Misc.h"
#include "PhotoTestSupport.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "Xmp.h"

namespace {

// Tests HandOffScanResult in each watch mode. Inputs are whether a barcode was found, its text,
// the previous barcode and whether watching continues. Each case checks how often and with which
// log line the photo window is shown, and whether the photo's XMP is read. It also checks what the
// catalog number and previous barcode become, whether KnownY takes GlobalY, and how kept,
// carried-over and CSV values land. SetUp writes p.jpg with a packet holding XmpNumber and an XMP
// collector, so reading it shows in the boxes.
const std::string N1 = "QZX0000001";
const std::string N2 = "QZX0000002";
const std::string N3 = "QZX0000003";
// Differs from every scanned number, so a case shows whether the photo's packet or the scan
// supplied the catalog number.
const std::string XmpNumber = "QZX0000009";

class HandOffTest : public PhotoWindowTest {
protected:
    void SetUp() override
    {
        PhotoWindowTest::SetUp();
        Start();
        // The destination is the test program's folder, where p.jpg is written.
        Form1->DestDirCombo->setDirectory(QString::fromStdString(program.folder()));
        // The photo carries a packet with a catalog number and a collector.
        WriteFileBytes(program.file("p.jpg"), EncodeJpeg(std::vector<std::uint8_t>(64 * 48, 128), 64, 48));
        // Both values are set before WriteXmp, and later cases expect to find them in p.jpg's
        // packet.
        FieldTable[Field::CatalogNumber].Value = XmpNumber;
        EntryOf(Field::CatalogNumber).setText(QString::fromStdString(XmpNumber));
        FieldTable[2].Value = "XMP Collector";
        EntryOf(2).setText("XMP Collector");
        ASSERT_TRUE(WriteXmp(ProgramPhotoHost(), program.file("p.jpg")));
        CurrentImageName = "p.jpg";
    }
};

TEST_F(HandOffTest, EachModeShowsReadsAndCarriesAsItShould)
{
    struct Case {
        const char* name;
        int mode;
        bool found;
        std::string text, previous;
        bool run;
        std::string csv;  // the CSV file, none when empty
        // what follows
        int showings;
        const char* logLine;  // nullptr: the window is not shown
        bool xmpRead;
        std::string previousAfter, field0;
        bool knownYTaken, carriedOverShown, keptShownRed;
        std::string field1, field3;
    };
    // The CSV columns map to fields 0, 1 and 2; every cell is quoted, unlike the spreadsheet form
    // below.
    const std::string ourRow =
        "CatalogNumber,OtherCatalogNumbers,Collector\r\n\"" + N3 + "\",\"OC-1\",\"CSV Collector\"\r\n";
    // As a spreadsheet saves it as "CSV UTF-8": a byte-order mark, quotes only where a cell needs them.
    const std::string spreadsheetRow =
        "\xEF\xBB\xBF" "CatalogNumber,OtherCatalogNumbers,Collector\r\n" + N3 + ",\"OC-1, OC-2\",CSV Collector\r\n";
    // When a label is read in modes 0 and 3, the window stays hidden. A miss in mode 0 shows it
    // with the XMP number. Repeating the number just shown in mode 1 takes KnownY and keeps field
    // 3's old value. A stop during the scan logs ShowModal 2.
    const Case cases[] = {
        {"rename and move, label read", 0, true, N1, "", true, "",
         0, nullptr, true, "", N1, false, false, true, "kept value", ""},
        {"rename and move, nothing read", 0, false, "", "", true, "",
         1, "PhotoForm ShowModal 1", true, "", XmpNumber, false, false, false, "shown before", "shown before"},
        {"by specimen, new number", 1, true, N1, N2, true, "",
         1, "PhotoForm ShowModal 1", true, N1, N1, false, false, true, "kept value", ""},
        {"by specimen, the number just shown", 1, true, N1, N1, true, "",
         1, "PhotoForm ShowModal 1", true, N1, N1, true, false, false, "kept value", "old value"},
        {"prompt each image, nothing matched", 2, false, "", N1, true, "",
         1, "PhotoForm ShowModal 1", true, "", XmpNumber, false, true, false, "kept value", "old value"},
        {"rename only", 3, true, N1, "", true, "",
         0, nullptr, false, "", N1, false, false, true, "kept value", ""},
        {"watching stopped during the scan", 1, true, N2, N1, false, "",
         1, "PhotoForm ShowModal 2", true, N1, N2, false, false, true, "kept value", ""},
        {"number with a CSV row", 1, true, N3, "", true, ourRow,
         1, "PhotoForm ShowModal 1", true, N3, N3, false, false, false, "OC-1", "shown before"},
        {"number with a row a spreadsheet saved", 3, true, N3, "", true, spreadsheetRow,
         0, nullptr, false, "", N3, false, false, false, "OC-1, OC-2", "shown before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and CSV are removed each round, so counts and look-ups see only this case.
        std::remove(LogFilePath().c_str());
        std::remove(program.file("Images.csv").c_str());
        if (!c.csv.empty()) WriteFileBytes(program.file("Images.csv"), c.csv);
        for (FieldRecord& record : FieldTable) record.Value.clear();
        for (int i = 0; i < Field::Count; ++i) {
            EntryOf(i).setText(QString());
            EntryOf(i).setTextColour(Qt::black);
        }
        PhotoForm->ClearAllButtonClick();
        // Field 1 is kept and field 3 shows red as carried over from the photo before. Each case
        // then shows whether the kept value returns and whether field 3 is cleared.
        FieldTable[1].KeepBox->setChecked(true);
        FieldTable[1].Value = "kept value";
        FieldTable[3].Value = "old value";
        EntryOf(1).setText("shown before");
        EntryOf(3).setText("shown before");
        EntryOf(3).setTextColour(Qt::red);  // carried over for the photo before
        // Shown so a CSV case can prove the list gets hidden.
        PhotoForm->MultiListBox->show();
        KnownY = 0;
        // The scan position KnownY must take only when the same number is shown again.
        GlobalY = 1234;
        PhotoForm->PreviousBarcode = c.previous;
        Form1->WatchModeRadio->setItemIndex(c.mode);
        Form1->ContinueCheckBox->setChecked(c.run);
        BarcodeFound = c.found;

        bool carriedOverShown = false;
        std::string field3WhileShown;
        // Captured while the window is modal, since the label is hidden again after it closes.
        ModalWatcher watcher([&] {
            carriedOverShown = PhotoForm->CarriedOverLabel->isVisible();
            field3WhileShown = EntryOf(3).text().toStdString();
        });
        HandOffScanResult(ProgramPhotoHost(), c.text);

        EXPECT_EQ(watcher.showings, c.showings);
        // The log line's last character selects which of ShowModal 1 or 2 must appear exactly
        // once.
        EXPECT_EQ(LogCount("PhotoForm ShowModal 1"), c.logLine && std::string(c.logLine).back() == '1' ? 1 : 0);
        EXPECT_EQ(LogCount("PhotoForm ShowModal 2"), c.logLine && std::string(c.logLine).back() == '2' ? 1 : 0);
        // Every case logs the scanned text once, found or not.
        EXPECT_EQ(LogCount("Mark Location: AOSR -- " + c.text), 1);
        EXPECT_EQ(LogCount("Mark Location: EXMP"), c.xmpRead ? 1 : 0);
        // Field 2 comes from the XMP when read, otherwise from the CSV row if there is one, else
        // stays empty.
        EXPECT_EQ(EntryOf(2).text(), c.xmpRead ? "XMP Collector" : (c.csv.empty() ? "" : "CSV Collector"));
        EXPECT_EQ(PhotoForm->PreviousBarcode, c.previousAfter);
        EXPECT_EQ(EntryOf(Field::CatalogNumber).text().toStdString(), c.field0);
        EXPECT_EQ(FieldTable[Field::CatalogNumber].Value, c.field0);
        EXPECT_EQ(KnownY, c.knownYTaken ? 1234 : 0);
        EXPECT_EQ(carriedOverShown, c.carriedOverShown);
        EXPECT_TRUE(PhotoForm->CarriedOverLabel->isHidden());
        EXPECT_EQ(EntryOf(1).text().toStdString(), c.field1);
        EXPECT_EQ(EntryOf(1).textColour() == Qt::red, c.keptShownRed);
        if (c.carriedOverShown) {
            EXPECT_EQ(field3WhileShown, "old value");
        }
        EXPECT_EQ(EntryOf(3).text().toStdString(), c.field3);
        if (c.keptShownRed) {
            EXPECT_EQ(EntryOf(3).textColour(), Qt::black);  // emptied afresh: black again
        }
        if (!c.csv.empty()) {
            EXPECT_EQ(EntryOf(1).textColour(), Qt::black);
            EXPECT_TRUE(PhotoForm->MultiListBox->isHidden());
        }
    }
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

}  // namespace
