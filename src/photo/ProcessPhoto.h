#pragma once
// The data-entry window: the current photo on the left and, on the right, one row per
// selected field of FieldTable with a keep box and an entry box. Also the free functions
// other parts use to fill and read it. Everything runs on the user-interface thread.
#include <map>
#include <optional>
#include <string>
#include <QDialog>
#include "Database.h"
#include "EntryBox.h"
#include "PhotoHost.h"
#include "PhotoOutcome.h"
#include "GreyBitmap.h"
#include "GreyImageView.h"
#include "TextTypes.h"

class ImageView;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;

class TPhotoForm : public QDialog {
    Q_OBJECT
public:
    // The modal result of the Abort button.
    static constexpr int AbortResult = 3;

    // Builds every field's keep box and entry box from FieldTable (which must exist), wired
    // for its look-ups and date entry whether or not the field is selected now.
    explicit TPhotoForm(QWidget* owner);
    ~TPhotoForm() override;

    ImageView* Image1;
    QLabel* StaticText1;
    QLabel* ImageNameLabel;
    QPushButton* AbortButton;
    QLabel* CountLabel;
    QLabel* Label1;
    QPushButton* ProcessContinueButton;
    QPushButton* ProcessQuitButton;  // never shown
    QLabel* Label4;                  // never shown
    QListWidget* MultiListBox;       // the pick list of the name look-ups
    QLabel* ExTitleLabel;
    QLabel* DatabaseLabel;
    QLabel* Label9;
    QPushButton* ClearAllButton;
    QPushButton* CheckAllButton;
    QPushButton* FullSizeButton;
    QLabel* CarriedOverLabel;
    QDateEdit* DateTimePicker1;  // never shown
    QDateEdit* DateTimePicker2;  // never shown
    QPushButton* SkipButton;     // never shown

    // The window's outer width the rows are laid out for.
    int layoutWidth() const { return layoutWidth_; }

    // Handlers; the per-field ones take the field's number (the box's Tag).
    void FormShow();
    void CheckClick();
    void CheckAllButtonClick();
    void ClearAllButtonClick();
    void EditClick(int field);
    void OnChange(int field);
    // The exsiccata abbreviation's box was left: an unknown abbreviation typed into it is named once.
    void ExsiccataExit();
    void SciNameKeyPress(int key);
    void AssocKeyPress(int key);
    void MultiListBoxClick();
    // Typed into field 4 or 7: checks and completes the date character by character.
    void DateChange(int field);
    void ProcessContinueButtonClick();
    void AbortButtonClick();
    // Enlarges the quarter of the picture around the point (Image1's coordinates) two times.
    void Image1DblClick(QPoint position);
    void FullSizeButtonClick();

    // The catalog number of the last photo the window was shown for while watching ran.
    AnsiString PreviousBarcode;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Escape and the window manager's close end a dialog through here: this window ends only
    // through its buttons (done()), so the program's code hides it rather than closing it.
    void reject() override {}

private:
    void BuildControls();
    void BuildFieldRows();
    void SetUpField(int field);
    void FitKeepCaptions();
    void FillListCaught(int field, const UnicodeString& sql, const QString& column, const char* table);

    int layoutWidth_;
    QString unknownExsiccata_;  // an abbreviation typed into field 22 that matched nothing
    std::map<int, QString> lastDateText_;  // each date box's text as the date check last left it
};

extern TPhotoForm* PhotoForm;

// The entry box of a field (FieldTable[field].EntryControl).
EntryBox& EntryOf(int field);

// Gives the field's entry box the look-up style: a list that drops down, completion from it.
void MakeLookupCombo(int field);
// Places the rows again for the current Selected flags; the field-selection dialog's Save.
void LayoutPhotoFields();

// Sets a field's entry text from code (UTF-8) and runs its cascade: Country refills the
// states, StateProvince the counties, ExsiccataeAbbreviation sets ExsiccataeID. The field's
// Value is not touched. Look-up errors pass to the caller.
void SetFieldText(int field, const std::string& text);
// Every entry box's text into its field's Value, each double quote as two apostrophes.
void CollectFieldsFromPhotoForm();
// Every field's Value into its entry box, through SetFieldText.
void PushFieldsToPhotoForm();

// The first match of the scientific-name pattern in the text, or "".
AnsiString ExtractSciName(const AnsiString& text);

// Appends one column of every row of the SELECT to the box's list, "&amp;" read as "&".
void FillComboFromQuery(EntryBox& box, const UnicodeString& sql, const QString& column,
                        const SqlValues& values = {});
// The scientific names that begin with the typed text, into the pick list under field 5 or 13.
void LookupNames(int field);
// The state list from the country's text; the county list from the state's text.
void LoadStates();
void LoadCounties();
// The identifier of an exsiccata abbreviation; an unknown one is named in a message and gives "".
AnsiString LookupExsiccataId(const std::string& abbreviation);
// Whether TablePrefix names a database with an exsiccata table (Lichen, Bryophyte).
bool HasExsiccataTable();
// The statement of the exsiccata abbreviations of TablePrefix's database.
UnicodeString ExsiccataListSql();
// One End key press into the focused entry box: the caret to the end of its text.
void PressEndKey();


// ---- Loading and scanning a photo, and the hand-off: what the watching passes call ----

// Loads `file` of the watched folder (host.watchedFolder()) as 8-bit grey into ScanBitmap and
// DisplayBitmap, sets CurrentImageName and the window's name label. Up to ten tries, 100 ms
// apart with events pumped; a file that cannot be opened, is empty, changes while it is read or
// decodes with libjpeg warnings (a camera still writing it) is tried again. A file that fails
// and changed during the tries, has gone or is busy (FileSystem.h) is still arriving: NotReady,
// nothing shown. One that fails while it holds still is Unreadable and reported: "Error loading
// file <path>: <reason of the last try>", or for a file that is no JPEG "Unable to open image
// <file>.  Is it a valid image?". The run flag is left alone and the pictures as they were.
PhotoOutcome LoadPhoto(PhotoHost& host, const AnsiString& file);

// One photo of a watching pass: clears field 0 (Value and entry box) and BarcodeFound, loads the
// photo and, when it loaded and is more than 100 pixels one way, scans it with
// host.scanSettings() and hands the text read (possibly "") to HandOffScanResult, which may show
// the window modally and returns when it is closed. Afterwards field 0's Value holds the catalog
// number: from the label, or as the operator confirmed it with Continue; it stays empty for a
// photo that failed to load (no window is shown then) or that the operator aborted. A scan that
// the run flag cut short (Stop Watching during the tries or the scan) hands nothing off: Stopped.
PhotoOutcome LoadAndScanPhoto(PhotoHost& host, const AnsiString& file);

// Puts the text into field 0, fills the other fields from the specimen's CSV row, the values of
// the photo before or the kept values (red), adds the photo's XMP (not in Rename Only) and
// shows the window modally: always in By Specimen and Prompt Each Image, in Rename and Move only
// when no label matched the format, never in Rename Only. Returns when the window has closed
// (Continue collects every box into its field's Value; Abort stops watching).
void HandOffScanResult(PhotoHost& host, const AnsiString& text);

// Draws a grey picture stretched over the whole of Image1.
void DrawIntoImage1(const GreyImageView& picture);
// Draws the band of the find (GlobalY, ScanVertical, FoundRegionStart/End over ScanBitmap's
// size) on Image1's picture; `colour` is 0x00BBGGRR, red = 255, which also clips the band to
// the found region.
void DrawScanLine(int colour);

inline GreyImageView ViewOf(const GreyBitmap& bitmap)
{
    return GreyImageView{bitmap.Width, bitmap.Height, bitmap.Pixels.data(), bitmap.Width};
}
