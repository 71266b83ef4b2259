#include <algorithm>
#include <QCheckBox>
#include <QPushButton>
#include "DesignFont.h"
#include "EditFields.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Guarded.h"
#include "ProcessPhoto.h"
#include "Renamer.h"

TFieldForm* FieldForm = nullptr;

namespace {

constexpr int ClientWidth = 321;
constexpr int BoxWidth = 200;
constexpr int RowStep = 22;
constexpr int ColumnTop = 15;
constexpr int FirstColumnLeft = 25;
constexpr int SecondColumnLeft = 160;
constexpr int ButtonHeight = 25;
// The title bar and frame the outer height includes.
constexpr int FrameHeight = 30;

bool IsExsiccataField(int field)
{
    return field == Field::ExsiccataeAbbreviation || field == Field::ExsiccataeID ||
           field == Field::ExsiccataeNumber;
}

}  // namespace

int FieldFormHeight(int fieldCount) { return fieldCount * 22 / 2 + 90; }
int FieldFormButtonTop(int fieldCount) { return FieldFormHeight(fieldCount) - 60; }

TFieldForm::TFieldForm(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                                           Qt::WindowCloseButtonHint)
{
    FieldForm = this;
    setWindowTitle("Quenwick");
    UseDesignFont(*this);

    const int n = static_cast<int>(FieldTable.size());
    const int buttonTop = FieldFormButtonTop(n);
    SaveButton = new QPushButton("Save", this);
    SaveButton->setGeometry(88, buttonTop, 70, ButtonHeight);
    CancelButton = new QPushButton("Cancel", this);
    CancelButton->setGeometry(168, buttonTop, 70, ButtonHeight);
    // The client area is the outer height less the title bar, and holds the buttons whole.
    setFixedSize(ClientWidth, std::max(FieldFormHeight(n) - FrameHeight, buttonTop + ButtonHeight + 8));

    int left = FirstColumnLeft;
    int top = ColumnTop;
    for (int i = 0; i < n; ++i) {
        if (left == FirstColumnLeft && i >= n / 2) {
            left = SecondColumnLeft;
            top = ColumnTop;
        }
        FieldRecord& record = FieldTable[static_cast<std::size_t>(i)];
        auto* box = new QCheckBox(ToUnicode(record.FieldName), this);
        // The first column stops where the second begins, so their boxes never overlap.
        const int width = left == FirstColumnLeft ? SecondColumnLeft - FirstColumnLeft : BoxWidth;
        box->setGeometry(left, top, width, 17);
        box->setChecked(record.Selected);
        if (i == Field::CatalogNumber) {
            box->setChecked(true);
            box->setEnabled(false);
        }
        box->setObjectName(ToUnicode("Box" + record.FieldName));
        // After the design state: construction runs no handler.
        connect(box, &QCheckBox::toggled, this, guarded([this, i](bool checked) { FieldCheck(i, checked); }));
        record.SelectBox = box;
        top += RowStep;
    }

    connect(SaveButton, &QPushButton::clicked, this, guarded([this] { SaveButtonClick(); }));
    connect(CancelButton, &QPushButton::clicked, this, guarded([this] { CancelButtonClick(); }));
}

TFieldForm::~TFieldForm()
{
    for (FieldRecord& record : FieldTable) record.SelectBox = nullptr;
    if (FieldForm == this) FieldForm = nullptr;
}

void TFieldForm::ShowSelectedFields()
{
    // The flags may differ within the three exsiccata fields: set each box as it is saved.
    showingFlags_ = true;
    for (const FieldRecord& record : FieldTable) record.SelectBox->setChecked(record.Selected);
    FieldTable[Field::CatalogNumber].SelectBox->setChecked(true);
    showingFlags_ = false;
}

// The three exsiccata fields are chosen together. Setting the other two runs this again,
// nested; those runs find the boxes equal already.
void TFieldForm::FieldCheck(int field, bool checked)
{
    if (showingFlags_ || !IsExsiccataField(field)) return;
    for (int other : {Field::ExsiccataeAbbreviation, Field::ExsiccataeID, Field::ExsiccataeNumber})
        FieldTable[static_cast<std::size_t>(other)].SelectBox->setChecked(checked);
}

void TFieldForm::SaveButtonClick()
{
    for (FieldRecord& record : FieldTable) record.Selected = record.SelectBox->isChecked();
    if (PhotoForm) LayoutPhotoFields();
    hide();
    Form1->SaveSettings1Click();
}

void TFieldForm::CancelButtonClick()
{
    hide();
}

// The dialog opens with the saved choice: what Cancel left unsaved is gone.
void TForm1::SelectFields1Click()
{
    if (!FieldForm) return;
    FieldForm->ShowSelectedFields();
    FieldForm->show();
    FieldForm->raise();
    FieldForm->activateWindow();
}
