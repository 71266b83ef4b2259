// The program's host: the main window's controls and the data-entry window's boxes.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include "FolderList.h"
#include "Globals.h"
#include "PhotoHost.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"

// Each of these getters reads its main-window control at the moment of the call, so Form1 must
// exist then, and a change the operator makes while a photo is handled shows in the next read.
std::string MainWindowPhotoHost::watchedFolder() const { return ToAnsi(Form1->SourceDirCombo->directory()); }
std::string MainWindowPhotoHost::destinationFolder() const { return ToAnsi(Form1->DestDirCombo->directory()); }
std::string MainWindowPhotoHost::csvFileName() const { return ToAnsi(Form1->CSVFileNameEdit->text()); }
bool MainWindowPhotoHost::includeSciname() const { return Form1->ScinameCheckBox->isChecked(); }
bool MainWindowPhotoHost::createSidecar() const { return Form1->SidecarCheckBox->isChecked(); }
int MainWindowPhotoHost::databaseChoice() const { return Form1->DatabaseGroup->itemIndex(); }

// EntryOf indexes FieldTable with at(), so a field number outside the table throws
// std::out_of_range instead of reading past the end.
std::string MainWindowPhotoHost::entryText(int field) const { return ToAnsi(EntryOf(field).text()); }
void MainWindowPhotoHost::collectFieldsFromPhotoForm() { CollectFieldsFromPhotoForm(); }
void MainWindowPhotoHost::setFieldText(int field, const std::string& text) { SetFieldText(field, text); }
std::string MainWindowPhotoHost::extractSciName(const std::string& text) const { return ExtractSciName(text); }
void MainWindowPhotoHost::hidePickList() { PhotoForm->MultiListBox->hide(); }

ScanSettings MainWindowPhotoHost::scanSettings() const
{
    ScanSettings settings;
    // The radio groups' item indices are cast straight to the enums, so the order of
    // RotationRadio's and CodeRadio's items must match the order of ScanOrientation's and
    // BarcodeType's enumerators.
    settings.Orientation = static_cast<ScanOrientation>(Form1->RotationRadio->itemIndex());
    settings.CodeType = static_cast<BarcodeType>(Form1->CodeRadio->itemIndex());
    settings.Format = ToAnsi(Form1->FormatEdit->text());
    settings.LastYWindow = LastYWindow;
    return settings;
}

int MainWindowPhotoHost::watchingMode() const { return WatchingMode(); }
// The run flag is the ContinueCheckBox itself: setRunFlag ticks or clears it on screen, and an
// operator's click changes what the next runFlag() returns.
bool MainWindowPhotoHost::runFlag() const { return Form1->ContinueCheckBox->isChecked(); }
void MainWindowPhotoHost::setRunFlag(bool on) { Form1->ContinueCheckBox->setChecked(on); }
bool MainWindowPhotoHost::pauseEachLine() const { return Form1->PauseCheckBox->isChecked(); }
bool MainWindowPhotoHost::demoMode() const { return Form1->ModeRadioGroup->itemIndex() == 1; }

MainWindowPhotoHost& ProgramPhotoHost()
{
    // The host holds no state of its own, so one function-local static, built on first call,
    // serves every caller.
    static MainWindowPhotoHost host;
    return host;
}
