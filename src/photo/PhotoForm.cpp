// The data-entry window's construction, its field rows and their re-layout.
#include <algorithm>
#include <QCheckBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include "DatabaseChoice.h"
#include "DesignFont.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Guarded.h"
#include "ImageView.h"
#include "Misc.h"
#include "PhotoFieldLayout.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "Ui.h"

// The constructor sets this global and clears it if construction throws, and the destructor clears
// it; LayoutPhotoFields dereferences it without a check.
TPhotoForm* PhotoForm = nullptr;

namespace {

// Only the height is fixed here; BuildFieldRows derives the window's width from the row layout.
constexpr int ClientHeight = 671;
constexpr int KeepBoxHeight = 17;
// Item 0 is the status a new record starts with: SetUpField selects it and writes it into the box.
const QStringList ProcessingStatuses = {"No Set Status", "Unprocessed", "UnProcessed/NLP", "Stage 1",
                                        "Stage 2",       "Stage 3",     "Pending Review nfn", "Pending Review",
                                        "Expert Required", "Reviewed",  "Closed"};

// A pixelSize of 0 leaves the label on the font it inherits from the window.
QLabel* MakeLabel(const QString& text, QWidget* parent, QRect place, int pixelSize = 0)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    if (pixelSize > 0) {
        QFont f = label->font();
        f.setPixelSize(pixelSize);
        label->setFont(f);
    }
    return label;
}

QPushButton* MakeButton(const QString& text, QWidget* parent, QRect place)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(place);
    // No button answers Return: the modal window ends only by a click on its own buttons.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QDateEdit* MakeDatePicker(QWidget* parent, QRect place)
{
    // The picker starts at 2000-01-01 with a year-month-day format and stays hidden after
    // construction.
    auto* picker = new QDateEdit(QDate(2000, 1, 1), parent);
    picker->setDisplayFormat("yyyy-MM-dd");
    picker->setGeometry(place);
    picker->hide();
    return picker;
}

QFont EntryFont()
{
    QFont f;
    f.setFamilies({"Liberation Sans", "Arial", "DejaVu Sans"});
    f.setPointSize(9);
    return f;
}

}  // namespace

// The cast is unchecked, so EntryControl must hold an EntryBox, as BuildFieldRows ensures; after
// the destructor nulls the pointers, no call may reach this.
EntryBox& EntryOf(int field)
{
    return *static_cast<EntryBox*>(FieldTable.at(static_cast<std::size_t>(field)).EntryControl);
}

TPhotoForm::TPhotoForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowMaximizeButtonHint),
      layoutWidth_(PhotoFormMaxWidth)
{
    // The global is set before any control is built, so code reached during construction through
    // PhotoForm finds this window; the catch below clears it again so a failed construction leaves
    // no pointer to a half-built dialog.
    PhotoForm = this;
    setObjectName("PhotoForm");  // HideWorkForms finds the pick list by name
    try {
        BuildControls();

        // Without a main window the first database choice, 0, is taken; TablePrefix must be set
        // before BuildFieldRows, because SetUpField names the exsiccata table from it.
        const int choice = Form1 ? Form1->DatabaseGroup->itemIndex() : 0;
        TablePrefix = TablePrefixFor(choice);
        DatabaseLabel->setText(ToUnicode(DatabaseNameFor(choice)));

        BuildFieldRows();

        // The catalog number is never carried to the next photo: its keep box is cleared and
        // locked; ExsiccataeID's box is locked in whatever state its Keep flag gave it.
        FieldTable[Field::CatalogNumber].KeepBox->setChecked(false);
        FieldTable[Field::CatalogNumber].KeepBox->setEnabled(false);
        FieldTable[Field::ExsiccataeID].KeepBox->setEnabled(false);
        MultiListBox->hide();
        MarkLocation("PCon2");
        PhotoFormCreated = true;
    } catch (...) {
        PhotoForm = nullptr;
        throw;
    }
}

TPhotoForm::~TPhotoForm()
{
    // FieldTable outlives the window, but its widgets are children that Qt deletes with the
    // dialog, so the records drop their pointers here to keep stale ones from being used.
    for (FieldRecord& record : FieldTable) {
        record.EntryControl = nullptr;
        record.KeepBox = nullptr;
    }
    if (PhotoForm == this) PhotoForm = nullptr;
    PhotoFormCreated = false;
}

void TPhotoForm::BuildControls()
{
    setWindowTitle("Quenwick");
    UseDesignFont(*this);
    move(480, 154);

    Image1 = new ImageView(this);
    Image1->setGeometry(0, 55, 689, 533);
    Image1->setToolTip("Double-Click to zoom in");
    // The filter routes double-clicks on the photo to eventFilter, which turns them into a zoom.
    Image1->installEventFilter(this);

    StaticText1 = MakeLabel("Image Name:", this, QRect(3, 7, 85, 20), 13);
    ImageNameLabel = MakeLabel("ImageNameLabel", this, QRect(92, 7, 260, 16), 13);
    Label9 = MakeLabel("Database", this, QRect(3, 28, 60, 16), 13);
    DatabaseLabel = MakeLabel("DatabaseLabel", this, QRect(92, 28, 160, 16), 13);
    CountLabel = MakeLabel("0", this, QRect(716, 12, 18, 13));
    CountLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label1 = MakeLabel("Labels", this, QRect(749, 12, 40, 13));
    Label4 = MakeLabel("(Checked = Persistent)", this, QRect(728, 31, 130, 13));
    Label4->hide();
    CarriedOverLabel = MakeLabel("CARRIED OVER", this, QRect(812, 42, 94, 13));
    QFont bold = CarriedOverLabel->font();
    bold.setBold(true);
    CarriedOverLabel->setFont(bold);
    CarriedOverLabel->setStyleSheet("color: red;");
    CarriedOverLabel->hide();
    ExTitleLabel = MakeLabel("", this, QRect(56, 599, 3, 13));

    AbortButton = MakeButton("Abort", this, QRect(369, 16, 65, 25));
    ProcessContinueButton = MakeButton("Continue", this, QRect(480, 16, 108, 25));
    // The doubled ampersand shows one literal "&" instead of marking a keyboard shortcut.
    ProcessQuitButton = MakeButton("Process && Quit", this, QRect(600, 0, 105, 25));
    ProcessQuitButton->hide();
    SkipButton = MakeButton("Skip", this, QRect(232, 13, 65, 25));
    SkipButton->hide();
    CheckAllButton = MakeButton("Check All", this, QRect(896, 15, 81, 25));
    ClearAllButton = MakeButton("Uncheck All", this, QRect(992, 15, 81, 25));
    FullSizeButton = MakeButton("Full Size", this, QRect(308, 594, 73, 25));
    FullSizeButton->hide();

    MultiListBox = new QListWidget(this);
    MultiListBox->setObjectName("MultiListBox");
    // The pick list shares the entry column's left edge and opens below the rows.
    MultiListBox->setGeometry(EntryColumnLeft, 499, 273, 193);
    QFont listFont;
    listFont.setFamilies({"Liberation Sans", "Arial", "DejaVu Sans"});
    listFont.setPixelSize(11);
    MultiListBox->setFont(listFont);
    MultiListBox->setStyleSheet("QListWidget::item { height: 12px; padding: 0px; }");
    MultiListBox->setFocusPolicy(Qt::NoFocus);  // typing stays in the entry box
    MultiListBox->hide();

    DateTimePicker1 = MakeDatePicker(this, QRect(812, 176, 286, 24));
    DateTimePicker2 = MakeDatePicker(this, QRect(812, 224, 286, 24));

    connect(CheckAllButton, &QPushButton::clicked, this, guarded([this] { CheckAllButtonClick(); }));
    connect(ClearAllButton, &QPushButton::clicked, this, guarded([this] { ClearAllButtonClick(); }));
    connect(MultiListBox, &QListWidget::itemClicked, this, guarded([this] { MultiListBoxClick(); }));
    connect(ProcessContinueButton, &QPushButton::clicked, this, guarded([this] { ProcessContinueButtonClick(); }));
    connect(AbortButton, &QPushButton::clicked, this, guarded([this] { AbortButtonClick(); }));
    connect(FullSizeButton, &QPushButton::clicked, this, guarded([this] { FullSizeButtonClick(); }));
}

void TPhotoForm::BuildFieldRows()
{
    // The layout is computed once, from layoutWidth_ (the full design width, so scale 1) and the
    // selection at start-up: first row at 65, step 30, entry height 18, entry width 1120 - 817 -
    // 15 = 288.
    const PhotoRowLayout layout = ConstructionRowLayout(layoutWidth_, SelectedFieldCount());
    const QFont entryFont = EntryFont();
    for (int i = 0; i < static_cast<int>(FieldTable.size()); ++i) {
        FieldRecord& record = FieldTable[static_cast<std::size_t>(i)];
        // An unselected field gets the same row as the next selected one, and is hidden below, so
        // it never takes up a row.
        const int top = layout.top(FieldRow(i));

        // Captions are cut to 16 characters, the number FitKeepCaptions makes room for.
        auto* keep = new QCheckBox(ToUnicode(record.FieldName).left(16), this);
        keep->setGeometry(layout.KeepLeft, top, layout.KeepWidth, KeepBoxHeight);
        keep->setChecked(record.Keep);
        // Connected after the design state, so building runs no handler. Code that changes a
        // box later runs the handler, nested, as the operator's click does.
        connect(keep, &QCheckBox::toggled, this, guarded([this] { CheckClick(); }));
        record.KeepBox = keep;

        auto* entry = new EntryBox(this);
        entry->setGeometry(layout.EntryLeft, top, layout.EntryWidth, layout.EntryHeight);
        entry->setFont(entryFont);
        record.EntryControl = entry;

        // SetUpField reaches the box through EntryOf, so it must run after EntryControl is stored.
        SetUpField(i);
        if (!record.Selected) {
            keep->hide();
            entry->hide();
        }
    }
    // Fitting runs after the loop because its check reads every record's KeepBox.
    FitKeepCaptions();
    // At full width this is 817 + 288 + 8 = 1113 pixels wide and 671 high, and the operator cannot
    // resize it.
    setFixedSize(layout.EntryLeft + layout.EntryWidth + 8, ClientHeight);
    // The designed place, moved in as far as needed on a screen too small for it.
    if (const QScreen* s = screen()) {
        const QRect room = s->availableGeometry();
        // The min pulls the window in from the right or bottom edge (with margins of 16 and 40);
        // the outer max wins on a screen smaller than the window, keeping the top-left corner on
        // screen.
        move(std::max(room.left(), std::min(x(), room.right() - width() - 16)),
             std::max(room.top(), std::min(y(), room.bottom() - height() - 40)));
    }
}

// The design's narrow font shows 16 letters in a keep box; a wider fallback font is made
// smaller, for all boxes alike, until every caption fits.
void TPhotoForm::FitKeepCaptions()
{
    // A font set in points reports pixelSize() as -1, so the loop leaves it alone; otherwise
    // shrinking stops at 8 pixels even if some caption is still too wide.
    QFont captionFont = font();
    auto fits = [] {
        return std::all_of(FieldTable.begin(), FieldTable.end(), [](const FieldRecord& r) {
            return r.KeepBox->sizeHint().width() <= r.KeepBox->width();
        });
    };
    while (captionFont.pixelSize() > 8 && !fits()) {
        captionFont.setPixelSize(captionFont.pixelSize() - 1);
        for (FieldRecord& record : FieldTable) record.KeepBox->setFont(captionFont);
    }
}

// Every field gets its look-ups and date handling now, selected or not, so a field chosen
// later in the field-selection dialog works like one chosen before start-up.
void TPhotoForm::SetUpField(int field)
{
    EntryBox& box = EntryOf(field);
    switch (field) {
    // Date fields return early: they get DateChange only, not the typed and picked handlers below.
    case Field::CollectionDate:
    case Field::DateIdentified:
        box.setToolTip("Date Format: 1995-05-01");
        connect(&box, &EntryBox::typed, this, guarded([this, field] { DateChange(field); }));
        return;
    case Field::ScientificName:
    case Field::AssociatedTaxa:
        // Their list is the pick list below the box, not a list of their own.
        box.installEventFilter(this);
        break;
    case Field::Country:
        MakeLookupCombo(field);
        // Only Country is filled here; State/Province and County get the lookup style with no
        // items.
        FillListCaught(field, "SELECT DISTINCT Country FROM Countries", "Country", "Countries");
        break;
    case Field::StateProvince:
    case Field::County:
        MakeLookupCombo(field);
        break;
    case Field::ProcessingStatus:
        MakeLookupCombo(field);
        for (const QString& status : ProcessingStatuses) box.appendItem(status);
        box.setCurrentIndex(0);
        box.setText(ProcessingStatuses.front());
        break;
    case Field::ExsiccataeAbbreviation:
        // Vascular has no exsiccata table: a plain box until Lichen or Bryophyte is chosen.
        if (HasExsiccataTable()) {
            MakeLookupCombo(field);
            FillListCaught(field, ExsiccataListSql(), "Abbrev", (TablePrefix + "Exsiccati").c_str());
        }
        // The exit handler is connected even when there is no exsiccata table, so a later switch
        // to Lichen or Bryophyte needs no new connection.
        connect(&box, &EntryBox::left, this, guarded([this] { ExsiccataExit(); }));
        break;
    default:
        return;  // a plain entry box without handlers
    }
    // A pick from the list first runs EditClick, then the same OnChange that typing runs.
    connect(&box, &EntryBox::typed, this, guarded([this, field] { OnChange(field); }));
    connect(&box, &EntryBox::picked, this, guarded([this, field] {
        EditClick(field);
        OnChange(field);
    }));
}

// A missing or unreadable table leaves the list empty; start-up goes on.
void TPhotoForm::FillListCaught(int field, const UnicodeString& sql, const QString& column, const char* table)
{
    // Only SqlError is caught; any other exception leaves the constructor, which clears PhotoForm
    // and rethrows it.
    try {
        FillComboFromQuery(EntryOf(field), sql, column);
    } catch (const SqlError& e) {
        ui().showMessage(std::string("Unable to read ") + table + " from the database: " + e.what());
    }
}

void MakeLookupCombo(int field)
{
    EntryOf(field).setLookupStyle(true);
}

// Only the tops change: x, width and height keep their constructed values. With 24 selected fields
// the step becomes 30 × 18 / 24 = 22 in integer arithmetic, from a first row at 60.
void LayoutPhotoFields()
{
    const int width = PhotoForm->layoutWidth();
    const PhotoRowLayout layout = RelayoutRowLayout(width, SelectedFieldCount());
    for (int i = 0; i < static_cast<int>(FieldTable.size()); ++i) {
        FieldRecord& record = FieldTable[static_cast<std::size_t>(i)];
        const int top = layout.top(FieldRow(i));
        record.KeepBox->move(record.KeepBox->x(), top);
        // setChecked fires toggled for each box whose state changes, so CheckClick runs once per
        // changed box during re-layout; the catalog number's box is skipped so it stays cleared.
        if (i != Field::CatalogNumber) record.KeepBox->setChecked(record.Keep);
        record.EntryControl->move(record.EntryControl->x(), top);
        record.KeepBox->setVisible(record.Selected);
        record.EntryControl->setVisible(record.Selected);
    }
}

void TPhotoForm::FormShow()
{
    for (const FieldRecord& record : FieldTable) {
        record.EntryControl->setVisible(record.Selected);
        record.KeepBox->setVisible(record.Selected);
    }
}

void TPhotoForm::showEvent(QShowEvent* event)
{
    // Visibility is set from the selection before the base class shows the dialog.
    runGuarded([this] { FormShow(); });
    QDialog::showEvent(event);
}

bool TPhotoForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        const QPoint position = static_cast<QMouseEvent*>(event)->position().toPoint();
        runGuarded([this, position] { Image1DblClick(position); });
        // Returning true consumes the double-click, so the view itself never sees it.
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // The key goes on to the box afterwards, as it did before the handler.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == FieldTable[Field::ScientificName].EntryControl)
            runGuarded([this, key] { SciNameKeyPress(key); });
        else if (watched == FieldTable[Field::AssociatedTaxa].EntryControl)
            runGuarded([this, key] { AssocKeyPress(key); });
    }
    // Every event, key presses included, still goes on through the base filter and then to its
    // target.
    return QDialog::eventFilter(watched, event);
}
