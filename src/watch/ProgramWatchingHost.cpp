/*
 * Binds the watching code to the program's windows: each getter reads the main window's control at
 * the moment of the call, and each setter changes that control. The run flag and abort flag are
 * check boxes, and the Watch button's caption tells whether a run is going on. Photo loading and
 * output go to the data-entry window's host. The click handler at the end starts the whole run
 * through this binding.
 */
#include "ProgramWatchingHost.h"

#include <QAction>
#include <QLabel>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "FolderList.h"
#include "ImageView.h"
#include "PhotoHost.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "SuffixNumbering.h"
#include "Wait.h"
#include "WatchLoop.h"

namespace {
// The caption is both what showWatchingLook sets and what watchButtonStops compares, so the two
// must use this same text.
const char* const StopCaption = "Stop Watching";
}  // namespace

// The folders are read from the folder lists on every call, so a changed selection takes effect at
// the next read.
AnsiString ProgramWatchingHost::watchedFolder() const { return ToAnsi(Form1->SourceDirCombo->directory()); }
AnsiString ProgramWatchingHost::destinationFolder() const { return ToAnsi(Form1->DestDirCombo->directory()); }
int ProgramWatchingHost::watchingMode() const { return WatchingMode(); }
bool ProgramWatchingHost::sidecarOutput() const { return Form1->SidecarCheckBox->isChecked(); }
bool ProgramWatchingHost::continueWatching() const { return Form1->ContinueCheckBox->isChecked(); }
// Unchecking this box ends the polling loop, which tests the flag before each pass.
void ProgramWatchingHost::setContinueWatching(bool on) { Form1->ContinueCheckBox->setChecked(on); }

bool ProgramWatchingHost::suffixAllImages() const { return Form1->FirstSuffixCheckBox->isChecked(); }
int ProgramWatchingHost::suffixStart() const { return SuffixStart(); }
AnsiString ProgramWatchingHost::formatSuffix(int n) const { return FormatSuffix(n); }
AnsiString ProgramWatchingHost::suffixFormat() const { return ToAnsi(Form1->SuffixFormatEdit->text()); }
AnsiString ProgramWatchingHost::catalogFormat() const { return ToAnsi(Form1->FormatEdit->text()); }
int ProgramWatchingHost::codeType() const { return Form1->CodeRadio->itemIndex(); }
bool ProgramWatchingHost::writeCsv() const { return Form1->WriteCSVCheckBox->isChecked(); }
AnsiString ProgramWatchingHost::csvFileName() const { return ToAnsi(Form1->CSVFileNameEdit->text()); }
int ProgramWatchingHost::databaseChoice() const { return Form1->DatabaseGroup->itemIndex(); }
bool ProgramWatchingHost::abortRequested() const { return Form1->AbortCheckBox->isChecked(); }
void ProgramWatchingHost::setAbortRequested(bool on) { Form1->AbortCheckBox->setChecked(on); }

void ProgramWatchingHost::showWait(const AnsiString& upper, const AnsiString& lower) { ShowWait(upper, lower); }
void ProgramWatchingHost::closeWaitWindow() { WaitForm->close(); }
void ProgramWatchingHost::hideWaitWindow() { WaitForm->hide(); }
void ProgramWatchingHost::hideWorkForms() { HideWorkForms(); }
void ProgramWatchingHost::bringMainWindowForward() { RestoreMainWindow(); }
void ProgramWatchingHost::stopWatching() { StopWatching(); }
// Watching is active exactly while the button shows the stop caption.
bool ProgramWatchingHost::watchButtonStops() const { return Form1->WatchButton->text() == StopCaption; }

void ProgramWatchingHost::showWatchingLook() {
    Form1->WatchButton->setText(StopCaption);
    Form1->WatchImage->show();
    // The mode stays fixed during the run; TargetFolder reads it at every move.
    Form1->WatchModeRadio->setEnabled(false);
}

void ProgramWatchingHost::disableMenus() {
    // The four main menus are disabled; CheckReadyToWatch calls this only once every check has
    // passed.
    for (QMenu* menu : {Form1->File1, Form1->UpdateDatabase1, Form1->View1, Form1->Help1})
        menu->menuAction()->setEnabled(false);
}

void ProgramWatchingHost::openFieldSelection() { Form1->SelectFields1Click(); }
void ProgramWatchingHost::setDatabaseLabel(const AnsiString& name) { PhotoForm->DatabaseLabel->setText(ToUnicode(name)); }

PhotoOutcome ProgramWatchingHost::loadAndScanPhoto(const AnsiString& name) {
    // Loading and output share the data-entry window's host.
    return LoadAndScanPhoto(ProgramPhotoHost(), name);
}
OutputHost& ProgramWatchingHost::output() { return ProgramPhotoHost(); }

// The Watch button: starts watching, or stops it when it reads "Stop Watching".
void TForm1::WatchButtonClick() {
    // The host keeps no state of its own, and ClickWatchButton runs the whole polling loop inside
    // this call, so the host lasts exactly one run.
    ProgramWatchingHost host;
    ClickWatchButton(host);
}
