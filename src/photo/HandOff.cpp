// What the data-entry window shows after a scan, and whether it is shown at all.
#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include "ExtractXmpToFields.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "ModalRun.h"
#include "ProcessPhoto.h"
#include "ReadCsvRecord.h"
#include "Renamer.h"
#include "Wait.h"
#include "WatchMode.h"

namespace {

// Red means "carried over from the photo before" and nothing else.
const QColor CarriedOver = Qt::red;
const QColor Fresh = Qt::black;

void CloseWaitForm()
{
    if (WaitForm) WaitForm->close();
}

void BringMainWindowForward()
{
    if (!MainWindowHandle) return;
    MainWindowHandle->raise();
    MainWindowHandle->activateWindow();
}

// The specimen's CSV row, column by column under the header's names; a short row gives "".
void FillFromCsvRow(const std::vector<std::string>& header, const std::vector<std::string>& row)
{
    for (int i = 0; i < static_cast<int>(FieldTable.size()); ++i) {
        const auto column = std::find(header.begin(), header.end(), FieldTable[static_cast<std::size_t>(i)].FieldName);
        if (column == header.end()) continue;
        const std::size_t d = static_cast<std::size_t>(column - header.begin());
        EntryOf(i).setTextColour(Fresh);
        SetFieldText(i, d < row.size() ? row[d] : std::string());
    }
    PhotoForm->MultiListBox->hide();
}

// A new number: the kept fields carry their values over, the others start empty.
void CarryKeptFields()
{
    for (int i = 1; i < static_cast<int>(FieldTable.size()); ++i) {
        const FieldRecord& record = FieldTable[static_cast<std::size_t>(i)];
        if (record.Keep) {
            EntryOf(i).setTextColour(CarriedOver);
            SetFieldText(i, record.Value);
        } else {
            EntryOf(i).setTextColour(Fresh);
            EntryOf(i).setText(QString());
        }
    }
}

void ShowModally(const char* logLine)
{
    WriteLog(logLine);
    RunModal(*PhotoForm);
    PhotoForm->CarriedOverLabel->hide();
}

}  // namespace

void HandOffScanResult(PhotoHost& host, const AnsiString& text)
{
    MarkLocation("AOSR -- " + text);
    if (!BarcodeFound && host.watchingMode() == WatchMode::PromptEachImage) {
        PhotoForm->CarriedOverLabel->show();
        PushFieldsToPhotoForm();
    }

    EntryOf(Field::CatalogNumber).setText(ToUnicode(text));
    FieldTable[Field::CatalogNumber].Value = text;

    // The file is read once for its header and the specimen's row.
    std::string csv;
    ReadCsvFile(host, csv);
    const std::vector<std::string> header = CsvRecordIn(csv, FieldTable[Field::CatalogNumber].FieldName);
    const std::vector<std::string> row = CsvRecordIn(csv, text);
    if (!row.empty()) {
        FillFromCsvRow(header, row);
    } else if (!text.empty() && text == PhotoForm->PreviousBarcode) {
        // Another photo of the specimen just shown: its values again, and its label's line first.
        PushFieldsToPhotoForm();
        KnownY = GlobalY;
    } else if (!text.empty()) {
        CarryKeptFields();
    }

    if (host.watchingMode() == WatchMode::RenameOnly) return;
    ExtractXmpToFields(host);
    if (host.watchingMode() == WatchMode::RenameAndMove && BarcodeFound) return;

    if (host.runFlag()) {
        CloseWaitForm();
        if (text == PhotoForm->PreviousBarcode) BringMainWindowForward();
        PhotoForm->hide();
        ShowModally("PhotoForm ShowModal 1");
        PhotoForm->PreviousBarcode = text;
        CloseWaitForm();
    } else {
        // Watching was stopped during the scan: the photo is still shown, once.
        BringMainWindowForward();
        CloseWaitForm();
        ShowModally("PhotoForm ShowModal 2");
        CloseWaitForm();
    }
}
