#pragma once
// The main window. Its controls are the program's settings: every part reads them when it
// needs a value. Handlers are named after the control and the event.
#include <array>
#include <QIcon>
#include <QMainWindow>
#include "Database.h"
#include "TextTypes.h"

class QAction;
class QCheckBox;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class FolderList;
class ImageView;
class RadioGroup;
class UpDown;
class VolumeChooser;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Runs the whole start-up of the program's state (see the constructor). The program folder
    // is normally the executable's folder; tests pass a folder of their own.
    explicit TForm1(const AnsiString& programFolder);

    // Controls, with their places in the client area.
    QLabel* Label2;
    QLabel* Label3;
    ImageView* WatchImage;
    RadioGroup* RotationRadio;
    QPushButton* WatchButton;
    QGroupBox* GroupBox1;
    QCheckBox* FirstSuffixCheckBox;
    QLabel* Label4;
    QLineEdit* SuffixFormatEdit;
    QLabel* Label1;
    QLineEdit* InitialEdit;
    QLineEdit* TensEdit;
    UpDown* TensUpDown;
    QLineEdit* OnesEdit;
    UpDown* OnesUpDown;
    VolumeChooser* SourceDriveCombo;
    VolumeChooser* DestDriveCombo;
    FolderList* SourceDirCombo;
    FolderList* DestDirCombo;
    RadioGroup* DatabaseGroup;
    QCheckBox* ContinueCheckBox;  // hidden: the run flag of watching and scanning
    QGroupBox* GroupBox2;
    QLabel* Label5;
    QCheckBox* WriteCSVCheckBox;
    QLineEdit* CSVFileNameEdit;
    QCheckBox* ScinameCheckBox;
    QCheckBox* SidecarCheckBox;
    QGroupBox* GroupBox3;
    QLineEdit* FormatEdit;
    QCheckBox* AbortCheckBox;  // hidden: the abort request
    RadioGroup* WatchModeRadio;
    QCheckBox* RenameCheckBox;  // hidden
    QCheckBox* FilterCheckbox;  // hidden
    RadioGroup* CodeRadio;
    RadioGroup* ModeRadioGroup;  // below the client area
    QCheckBox* PauseCheckBox;    // below the client area

    // The main menu.
    QMenuBar* MainMenu1;
    QMenu* File1;
    QAction* SaveSettings1;
    QAction* SelectFields1;
    QAction* Exit1;
    QMenu* UpdateDatabase1;
    QAction* UpdateVascular;
    QAction* UpdateLichenData;
    QAction* UpdateLichenExsiccati1;
    QAction* UpdateBryophyteData;
    QAction* UpdateBryophyteExsiccati1;
    QAction* UpdateCountries1;  // hidden
    QAction* UpdateAll1;
    QMenu* View1;
    QAction* ViewLogFile1;
    QAction* DebugMode;
    QMenu* Help1;
    QAction* Help2;
    QAction* About1;
    std::array<QIcon, 9> showmessage;  // the menu's icons by index

    TSQLConnection SQLConnection1;
    TSQLQuery SQLQuery1{SQLConnection1};

    // Handlers of this window.
    void FormClose();
    void Exit1Click();
    void WatchModeRadioClick();
    void ModeRadioGroupClick();
    void DebugModeClick();

    // Settings file, suffix display, about box, help and log viewer.
    void LoadSettings();
    void UpdateSuffixDisplay();
    void SaveSettings1Click();
    void OnesUpDownClick();
    void SuffixFormatEditChange();
    void ViewLogFile1Click();
    void Help2Click();
    void About1Click();

    // Data entry and the field-selection dialog.
    void SelectFields1Click();
    void DatabaseGroupClick();

    // Watching.
    void WatchButtonClick();

    // Reference database updates.
    void UpdateVascularClick();
    void UpdateLichenDataClick();
    void UpdateBryophyteDataClick();
    void UpdateLichenExsiccati1Click();
    void UpdateBryophyteExsiccati1Click();
    void UpdateCountries1Click();
    void UpdateAll1Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildMenu();
    void ConnectHandlers();
    void DrawWatchingSign();
    void OpenDatabase();
};

extern TForm1* Form1;

// Path of the settings file in the program folder.
AnsiString ConfigFilePath();

// Runs a SELECT on the main window's query with the values bound in order; the first row is current.
void RunSelectQuery(const UnicodeString& sql, const SqlValues& values = {});

// Brings the main window back from watching: the only place that restores its controls.
void StopWatching();
// Puts the work windows away after a photo and brings the main window forward.
void HideWorkForms();
// Shows the main window in its normal size, on top, with the focus.
void RestoreMainWindow();
// 0 Rename and Move, 1 By Specimen, 2 Prompt Each Image, 3 Rename Only.
int WatchingMode();

// Cuts a log of more than 200000 characters to its second half.
void PruneLogFile();
