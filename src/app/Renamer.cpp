/*
 * Builds the main window in three stages: its controls and menu at fixed design positions, then
 * its handlers, then the start-up steps that need the window on screen. The constructor sets the
 * globals Form1 and MainWindowHandle, opens the database under ProgramFolder and builds the field
 * table. It then loads settings when a config file exists and prunes the log, and it clears both
 * globals again if any step throws. Every menu action and control signal reaches its TForm1
 * handler through guarded, so an exception shows the error box instead of escaping the slot.
 * Closing the window runs FormClose under runGuarded.
 */
#include "Renamer.h"

#include <algorithm>
#include <sys/stat.h>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include "DesignFont.h"
#include "FieldTable.h"
#include "FolderList.h"
#include "Globals.h"
#include "Guarded.h"
#include "ImageView.h"
#include "MenuIcons.h"
#include "Paths.h"
#include "RadioGroup.h"
#include "Ui.h"
#include "UpDown.h"
#include "VolumeChooser.h"

// Set by the constructor before any control exists, and reset to null when construction throws.
TForm1* Form1 = nullptr;

namespace {

// The client area's fixed size. The window adds the menu bar's height to it.
constexpr int ClientWidth = 512;
constexpr int ClientHeight = 488;

QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->move(x, y);
    // adjustSize fits each label to its text in the current font, so labels have no fixed width.
    label->adjustSize();
    return label;
}

QCheckBox* MakeCheckBox(const QString& text, QWidget* parent, QRect place, bool checked = false)
{
    auto* box = new QCheckBox(text, parent);
    box->setGeometry(place);
    box->setChecked(checked);
    return box;
}

QLineEdit* MakeEdit(const QString& text, QWidget* parent, QRect place)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setGeometry(place);
    return edit;
}

QGroupBox* MakeGroupBox(const QString& title, QWidget* parent, QRect place)
{
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(place);
    return box;
}

RadioGroup* MakeRadioGroup(const QString& title, const QStringList& items, int index, QWidget* parent, QRect place)
{
    auto* group = new RadioGroup(title, items, parent);
    group->setGeometry(place);
    // setItemIndex raises clicked() whenever the index differs from the starting -1. Before
    // ConnectHandlers runs, that signal reaches no handler, and an index of -1 raises nothing.
    group->setItemIndex(index);
    return group;
}

bool FileExists(const AnsiString& path)
{
    struct stat st {};
    // Only a regular file counts; a directory or a missing path gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

AnsiString ConfigFilePath()
{
    // Uses ProgramFolder as the constructor set it, with its trailing slash.
    return JoinPath(ProgramFolder, "Config.txt");
}

// The function-try-block catches exceptions from the base class and from the body alike. At the
// end of the handler the language rethrows them, so the caller still sees the failure. The window
// flags give a title bar with a system menu, minimise and close buttons, and no maximise button.
TForm1::TForm1(const AnsiString& programFolder)
try : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    // Form1 is set first so that the functions which reach the window through Form1 already work
    // during the steps below.
    Form1 = this;

    // The window and its controls with their design values; handlers are connected only
    // afterwards, so that setting a design value runs none of them.
    BuildControls();
    BuildMenu();
    ConnectHandlers();

    // Adds a slash when one is missing: "/opt/q" becomes "/opt/q/", and an empty folder becomes
    // "/".
    ProgramFolder = programFolder.empty() || programFolder.back() != '/' ? programFolder + "/" : programFolder;

    show();  // every message below appears over the window
    // MainWindowHandle is set only after show(), so the message boxes fall back to a window that
    // is already on screen.
    MainWindowHandle = this;

    // The sign is drawn once into the image view's canvas and stays hidden until it is shown;
    // StopWatching hides it again.
    DrawWatchingSign();
    WatchImage->hide();

    // Selecting the program folder also makes it the process's current directory. If that fails,
    // setDirectory throws and construction ends.
    SourceDirCombo->setDirectory(ToUnicode(ProgramFolder));

    // OpenDatabase handles its own SqlError by terminating; it does not let that error reach the
    // constructor's handler.
    OpenDatabase();

    BuildFieldTable();

    // Looked up by its full path: the folder lists may already have changed the current directory.
    if (FileExists(ConfigFilePath())) LoadSettings();

    // CodeRadio is built with no choice, so unless the settings chose a code, the operator is
    // asked to.
    if (CodeRadio->itemIndex() == -1) ui().showMessage("Select either Code 39 or Code 128");

    UpdateSuffixDisplay();

    // The catalog-number field is kept and selected whatever the settings said, because this runs
    // after LoadSettings.
    FieldTable[Field::CatalogNumber].Keep = true;
    FieldTable[Field::CatalogNumber].Selected = true;

    // Pruning comes last, after any messages above, and it writes its own log line when it cuts
    // the file.
    PruneLogFile();
} catch (...) {
    // The half-built window is already destroyed and the exception goes on to the caller,
    // whose error box must not be parented on the dead window.
    if (MainWindowHandle == this) MainWindowHandle = nullptr;
    Form1 = nullptr;
}

void TForm1::OpenDatabase()
{
    try {
        // Only SqlError is caught here; any other exception goes on to the constructor's handler.
        SQLConnection1.Open(JoinPath(ProgramFolder, "Quenwick.db"));
    } catch (const SqlError& e) {
        // Nothing works without the look-up tables; a failed start must not look like success.
        ui().showMessage(std::string("Error: ") + e.what());
        // Exit code 1 marks the failed start, and under QtUi terminate does not return.
        ui().terminate(1);
    }
}

void TForm1::BuildControls()
{
    setWindowTitle("Quenwick");
    // The design font is set on the window before any control exists, so every control created
    // below inherits it unless it sets its own.
    UseDesignFont(*this);

    auto* client = new QWidget(this);
    // A fixed-size central widget holds every control at an absolute position; no layout is used.
    client->setFixedSize(ClientWidth, ClientHeight);
    setCentralWidget(client);

    // Out of sight below the client area; created first, so it is first in the tab order.
    ModeRadioGroup = MakeRadioGroup("Mode", {"Production", "Demo/Debug"}, 0, client, QRect(0, 491, 80, 55));

    Label2 = MakeLabel("Watched Folder", client, 94, 8);
    // Label captions are placed by their top-left corner only; their widths come from the font.
    Label3 = MakeLabel("Destination Folder", client, 342, 9);

    WatchImage = new ImageView(client);
    WatchImage->setGeometry(200, 2, 113, 26);

    // Index 1 starts the orientation on Vertical.
    RotationRadio = MakeRadioGroup("Orientation", {"Horizontal", "Vertical", "Both", "No Scan"}, 1, client,
                                   QRect(320, 232, 85, 101));
    RotationRadio->setToolTip("Bar code running across the image, or up and down.");

    WatchButton = new QPushButton("Watch", client);
    WatchButton->setGeometry(187, 385, 110, 40);
    // The button keeps the design families but is bold at 12 pixels.
    QFont buttonFont = font();  // the window's design font
    buttonFont.setBold(true);
    buttonFont.setPixelSize(12);
    WatchButton->setFont(buttonFont);
    WatchButton->setToolTip("Start or stop watching the Watched Folder");

    // The suffix controls are children of this group box, so their positions are relative to it.
    GroupBox1 = MakeGroupBox("Multiple Images", client, QRect(320, 339, 176, 99));
    // Wider than designed: the fallback fonts need the room to show the whole caption.
    FirstSuffixCheckBox = MakeCheckBox("Suffix All Images", GroupBox1, QRect(24, 17, 145, 17));
    FirstSuffixCheckBox->setToolTip("Add the suffix to all files, even the first");
    Label4 = MakeLabel("Suffix Format", GroupBox1, 16, 44);
    Label4->setToolTip("# = integer, @ = alphabetic, other characters are literal");
    // The default suffix format is an underscore followed by one digit, by the rules in the
    // label's tool tip.
    SuffixFormatEdit = MakeEdit("_#", GroupBox1, QRect(83, 40, 40, 21));
    SuffixFormatEdit->setAlignment(Qt::AlignCenter);
    SuffixFormatEdit->setToolTip("Format the suffix.  # = digit. @ = alpha.");
    Label1 = MakeLabel("Start at", GroupBox1, 37, 71);
    InitialEdit = MakeEdit("1", GroupBox1, QRect(82, 67, 40, 21));
    InitialEdit->setAlignment(Qt::AlignCenter);
    // InitialEdit only shows the starting number; the up-downs are tied to the hidden TensEdit and
    // OnesEdit instead.
    InitialEdit->setReadOnly(true);
    InitialEdit->setToolTip("Suffix starting number.");
    TensEdit = MakeEdit("0", GroupBox1, QRect(96, 67, 25, 21));
    TensEdit->hide();
    OnesEdit = MakeEdit("1", GroupBox1, QRect(110, 67, 26, 21));
    OnesEdit->hide();
    TensUpDown = new UpDown(GroupBox1);
    TensUpDown->setGeometry(121, 67, 16, 21);
    // The tens up-down steps by 10 over 0 to 100.
    TensUpDown->setIncrement(10);
    TensUpDown->setMin(0);
    TensUpDown->setMax(100);
    TensUpDown->setPosition(0);
    TensUpDown->setAssociate(TensEdit);
    OnesUpDown = new UpDown(GroupBox1);
    OnesUpDown->setGeometry(136, 67, 16, 21);
    // The ones up-down runs from -1 to 11, one step past each end of 0 to 10.
    OnesUpDown->setMin(-1);
    OnesUpDown->setMax(11);
    OnesUpDown->setPosition(1);
    OnesUpDown->setAssociate(OnesEdit);

    // Each FolderList starts on the current directory and makes every selection the process's
    // current directory, so the two lists share one working directory.
    SourceDirCombo = new FolderList(client);
    SourceDirCombo->setGeometry(8, 57, 235, 169);
    DestDirCombo = new FolderList(client);
    DestDirCombo->setGeometry(261, 57, 235, 169);
    SourceDriveCombo = new VolumeChooser(client);
    SourceDriveCombo->setGeometry(8, 33, 235, 19);
    SourceDriveCombo->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key
    // Each volume chooser is tied to the folder list directly below it.
    SourceDriveCombo->setFolderList(SourceDirCombo);
    DestDriveCombo = new VolumeChooser(client);
    DestDriveCombo->setGeometry(261, 33, 235, 19);
    DestDriveCombo->setFolderList(DestDirCombo);

    // Index 0 starts the database on Vascular.
    DatabaseGroup = MakeRadioGroup("Database", {"Vascular", "Lichen", "Bryophyte"}, 0, client,
                                   QRect(411, 232, 85, 101));
    DatabaseGroup->setToolTip("Uses appropriate database for scientific name, etc.");

    // Hidden; StopWatching unchecks it.
    ContinueCheckBox = MakeCheckBox(" ", client, QRect(483, 10, 13, 17));
    ContinueCheckBox->hide();

    GroupBox2 = MakeGroupBox("Output", client, QRect(8, 340, 151, 134));
    Label5 = MakeLabel("CSV File Name", GroupBox2, 16, 41);
    WriteCSVCheckBox = MakeCheckBox("Write to CSV File", GroupBox2, QRect(16, 18, 129, 17), true);  // wider, as above
    WriteCSVCheckBox->setToolTip("Output each unique catalog number to a comma separated variable file");
    CSVFileNameEdit = MakeEdit("Images.csv", GroupBox2, QRect(16, 62, 129, 21));
    CSVFileNameEdit->setToolTip(".CSV will be added if omitted.");
    ScinameCheckBox = MakeCheckBox("Include sciname", GroupBox2, QRect(16, 89, 129, 17));
    SidecarCheckBox = MakeCheckBox("Create XMP Sidecar", GroupBox2, QRect(16, 112, 129, 17));
    SidecarCheckBox->setToolTip("Create an XMP sidecar file in the destination folder");

    GroupBox3 = MakeGroupBox("Barcode Text Format", client, QRect(8, 232, 162, 51));
    // The default barcode format is fixed characters followed by six wild digits, by the rules in
    // the edit's tool tip.
    FormatEdit = MakeEdit("QZX0######", GroupBox3, QRect(13, 20, 137, 21));
    FormatEdit->setToolTip("Letters, numbers match.  # is wild digit.  @ is wild alpha char. ? can be anythiing");

    AbortCheckBox = MakeCheckBox("AbortCheckBox", client, QRect(459, 10, 18, 17));
    AbortCheckBox->hide();

    // It starts on Rename and Move, and DestDirCombo starts enabled, because WatchModeRadioClick
    // is not connected yet.
    WatchModeRadio = MakeRadioGroup("Watching Mode", {"Rename and Move", "By Specimen", "Prompt Each Image", "Rename Only"},
                                    0, client, QRect(176, 232, 129, 111));
    WatchModeRadio->setToolTip(
        "Prompt: User OKs each image.  By Specimen:  Batch each specimen , R&M: Process each , no user input");

    RenameCheckBox = MakeCheckBox("Rename Files", client, QRect(194, 349, 97, 17));
    RenameCheckBox->hide();
    FilterCheckbox = MakeCheckBox("Filter", client, QRect(187, 437, 49, 17));
    FilterCheckbox->hide();

    // -1 leaves no code chosen, which the constructor reports unless the settings choose one.
    CodeRadio = MakeRadioGroup("Code", {"Code 39", "Code128"}, -1, client, QRect(8, 279, 151, 55));

    // Like ModeRadioGroup, it sits below the 488-pixel client area and is therefore out of sight;
    // ModeRadioGroupClick shows or hides it.
    PauseCheckBox = MakeCheckBox("Pause Each Line", client, QRect(181, 556, 121, 17));
}

void TForm1::BuildMenu()
{
    // The icon array is kept in showmessage so that DebugModeClick can use index 5 later.
    showmessage = MenuIcons(*style());
    MainMenu1 = menuBar();
    auto add = [this](QMenu* menu, const QString& caption, int icon) {
        QAction* action = menu->addAction(caption);
        // A negative index leaves the action without an icon; Debug Mode gets its icon only when
        // it is switched on.
        if (icon >= 0) action->setIcon(showmessage[static_cast<std::size_t>(icon)]);
        action->setIconVisibleInMenu(true);
        return action;
    };

    File1 = MainMenu1->addMenu("File");
    SaveSettings1 = add(File1, "Save Settings", 0);
    SelectFields1 = add(File1, "Select Fields", 8);
    Exit1 = add(File1, "Exit", 4);

    UpdateDatabase1 = MainMenu1->addMenu("Update Database");
    UpdateVascular = add(UpdateDatabase1, "Update Vascular Data", 7);
    UpdateLichenData = add(UpdateDatabase1, "Update Lichen Data", 7);
    UpdateLichenExsiccati1 = add(UpdateDatabase1, "Update Lichen Exsiccatae", 7);
    UpdateBryophyteData = add(UpdateDatabase1, "Update Bryophyte Data", 7);
    UpdateBryophyteExsiccati1 = add(UpdateDatabase1, "Update Bryophyte Exsiccatae", 7);
    UpdateCountries1 = add(UpdateDatabase1, "Update Countries", 7);
    // Update Countries is built and connected but kept out of the menu.
    UpdateCountries1->setVisible(false);
    UpdateAll1 = add(UpdateDatabase1, "Update All", 7);

    View1 = MainMenu1->addMenu("View");
    ViewLogFile1 = add(View1, "View Log File", 2);
    DebugMode = add(View1, "Debug Mode", -1);

    Help1 = MainMenu1->addMenu("Help");
    Help2 = add(Help1, "Help", 3);
    About1 = add(Help1, "About", 6);

    // A fixed window: the client area keeps its size, and there is no maximise button.
    setFixedSize(ClientWidth, ClientHeight + MainMenu1->sizeHint().height());
    // Centres the window on its screen's available area, when the window has a screen.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void TForm1::ConnectHandlers()
{
    auto onClick = [this](QAction* action, void (TForm1::*handler)()) {
        // Each action's triggered signal runs its member handler through guarded, which drops the
        // signal's checked argument because the lambda takes none.
        connect(action, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
    };
    onClick(SaveSettings1, &TForm1::SaveSettings1Click);
    onClick(SelectFields1, &TForm1::SelectFields1Click);
    onClick(Exit1, &TForm1::Exit1Click);
    onClick(UpdateVascular, &TForm1::UpdateVascularClick);
    onClick(UpdateLichenData, &TForm1::UpdateLichenDataClick);
    onClick(UpdateLichenExsiccati1, &TForm1::UpdateLichenExsiccati1Click);
    onClick(UpdateBryophyteData, &TForm1::UpdateBryophyteDataClick);
    onClick(UpdateBryophyteExsiccati1, &TForm1::UpdateBryophyteExsiccati1Click);
    onClick(UpdateCountries1, &TForm1::UpdateCountries1Click);
    onClick(UpdateAll1, &TForm1::UpdateAll1Click);
    onClick(ViewLogFile1, &TForm1::ViewLogFile1Click);
    onClick(DebugMode, &TForm1::DebugModeClick);
    onClick(Help2, &TForm1::Help2Click);
    onClick(About1, &TForm1::About1Click);

    connect(WatchButton, &QPushButton::clicked, this, guarded([this] { WatchButtonClick(); }));
    // An edit's change runs for code as for typing.
    connect(SuffixFormatEdit, &QLineEdit::textChanged, this, guarded([this] { SuffixFormatEditChange(); }));
    // Both up-downs share one handler.
    connect(TensUpDown, &UpDown::clicked, this, guarded([this] { OnesUpDownClick(); }));
    connect(OnesUpDown, &UpDown::clicked, this, guarded([this] { OnesUpDownClick(); }));
    connect(DatabaseGroup, &RadioGroup::clicked, this, guarded([this] { DatabaseGroupClick(); }));
    connect(WatchModeRadio, &RadioGroup::clicked, this, guarded([this] { WatchModeRadioClick(); }));
    connect(ModeRadioGroup, &RadioGroup::clicked, this, guarded([this] { ModeRadioGroupClick(); }));
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // closeEvent is called by Qt, so FormClose runs under runGuarded to keep any exception from
    // escaping into Qt.
    runGuarded([this] { FormClose(); });
    // The event is accepted even when FormClose throws.
    event->accept();
}

// The red "Watching" sign: white with a red frame and red text; shown only while watching.
void TForm1::DrawWatchingSign()
{
    // canvas() returns the image view's picture, creating a white one at the widget's 113×26 size
    // when the view is empty, and schedules a repaint.
    QImage& picture = WatchImage->canvas();
    QPainter painter(&picture);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::red, 1));
    // The width and height less 1 keep the 1-pixel frame inside the picture.
    painter.drawRect(0, 0, picture.width() - 1, picture.height() - 1);
    QFont signFont = font();
    signFont.setPointSize(15);
    // The sign's room is fixed; a wider fallback font is made smaller until the word fits.
    while (signFont.pointSize() > 6 && QFontMetrics(signFont).horizontalAdvance("Watching") > picture.width() - 15)
        signFont.setPointSize(signFont.pointSize() - 1);
    painter.setFont(signFont);
    // The text starts 13 pixels in, leaving room after the frame.
    painter.drawText(QRect(13, 1, picture.width() - 14, picture.height() - 2), Qt::AlignLeft | Qt::AlignTop,
                     "Watching");
}
