// The main window's own commands and the operations other parts call on its state.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include "FolderList.h"
#include "Globals.h"
#include "ImageView.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "Ui.h"
#include "Wait.h"

namespace {
const QColor Light3D(0xE3, 0xE3, 0xE3);  // the grey of a disabled list
// Index of the "debug on" icon in the showmessage array built by MenuIcons.
constexpr int DebugIcon = 5;

void SetListColour(QWidget* list, const QColor& colour)
{
    QPalette p = list->palette();
    // Setting Base in every colour group gives the list the same background whether the window is
    // active or inactive and whether the list is enabled or disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::Base, colour);
    list->setPalette(p);
}
}  // namespace

void TForm1::FormClose()
{
    // Closing the window stops watching first, then asks the Ui service to terminate with code 0.
    StopWatching();
    ui().terminate(0);
}

void TForm1::Exit1Click()
{
    // Exit hides the work windows and brings the main window back before terminating. Unlike
    // closing, it does not call StopWatching.
    HideWorkForms();
    ui().terminate(0);
}

void TForm1::WatchModeRadioClick()
{
    // This runs for an index set by code as well as for a click, because RadioGroup raises
    // clicked() for both.
    IsNewSpecimen = true;
    // Index 3 is "Rename Only" in WatchModeRadio's list of items.
    if (WatchingMode() == 3) {
        // Rename Only leaves the photos in the watched folder.
        DestDirCombo->setEnabled(false);
        SetListColour(DestDirCombo, Light3D);
    } else {
        DestDirCombo->setEnabled(true);
        // Re-enabling gives the list the window's own active Base colour, not the palette the list
        // had before.
        SetListColour(DestDirCombo, palette().color(QPalette::Active, QPalette::Base));
    }
}

void TForm1::ModeRadioGroupClick()
{
    if (ModeRadioGroup->itemIndex() == 1) {
        PauseCheckBox->setVisible(true);
    } else {
        PauseCheckBox->setVisible(false);
        // Leaving Demo/Debug also clears the pause, so a hidden check box never stays checked.
        PauseCheckBox->setChecked(false);
    }
}

void TForm1::DebugModeClick()
{
    if (DebugModeOn) {
        DebugModeOn = false;
        // An empty icon removes the debug mark from the menu item.
        DebugMode->setIcon(QIcon());
    } else {
        DebugModeOn = true;
        DebugMode->setIcon(showmessage[DebugIcon]);
        ui().showMessage("Extra debug information will be written to the log file.");
    }
}

// Every call uses Form1's single query object, so each one replaces the previous query and leaves
// the result on its first row.
void RunSelectQuery(const UnicodeString& sql, const SqlValues& values)
{
    Form1->SQLQuery1.setSQL(sql);
    Form1->SQLQuery1.Open(values);
    Form1->SQLQuery1.First();
}

void StopWatching()
{
    Form1->WatchButton->setText("Watch");
    Form1->WatchImage->hide();
    // WaitForm may not exist, so it is closed only when the pointer is set.
    if (WaitForm) WaitForm->close();
    Form1->ContinueCheckBox->setChecked(false);
    Form1->WatchModeRadio->setEnabled(true);
    // Stopping drops whatever RenameList still holds.
    RenameList.clear();
    // Each of the four top menus is enabled again through its menu action.
    for (QMenu* menu : {Form1->File1, Form1->UpdateDatabase1, Form1->View1, Form1->Help1})
        menu->menuAction()->setEnabled(true);
}

void HideWorkForms()
{
    // The data-entry window belongs to a later layer; it names itself and its pick list.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == "PhotoForm")
            if (auto* pickList = window->findChild<QWidget*>("MultiListBox")) pickList->hide();
    if (WaitForm) {
        WaitForm->close();
        WaitForm->hide();
    }
    RestoreMainWindow();
}

void RestoreMainWindow()
{
    // MainWindowHandle is null until the main window has been shown, and again after a failed
    // construction, so nothing is restored in those cases.
    if (MainWindowHandle) {
        MainWindowHandle->showNormal();
        MainWindowHandle->raise();
        MainWindowHandle->activateWindow();
    }
}

int WatchingMode()
{
    // The index follows WatchModeRadio's items: 0 Rename and Move, 1 By Specimen, 2 Prompt Each
    // Image, 3 Rename Only, or -1 when none is chosen.
    return Form1->WatchModeRadio->itemIndex();
}
