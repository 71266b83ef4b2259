// The field-selection dialog and File > Select Fields.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include "EditFields.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "PhotoTestSupport.h"
#include "ProcessPhoto.h"
#include "Renamer.h"

namespace {

using FieldFormTest = PhotoWindowTest;

// Tests the field-selection dialog. Its height and button row follow the field count, and each
// field has a check box in one of two columns of 13. The three exsiccatae boxes toggle together.
// Save writes a 0/1 flag per field to Config.txt and re-lays the entry window, while Cancel
// discards. Fields selected after start-up gain their look-ups. SelectBox returns the check box
// that FieldTable holds for a field index.
QCheckBox& SelectBox(int field) { return *FieldTable[static_cast<std::size_t>(field)].SelectBox; }

TEST(FieldFormGeometry, HeightAndButtonsFollowTheNumberOfFields)
{
    // For 27 fields the buttons sit at 327 and the form is 387 high; 10 fields give 200.
    EXPECT_EQ(FieldFormHeight(27), 387);
    EXPECT_EQ(FieldFormButtonTop(27), 327);
    EXPECT_EQ(FieldFormHeight(10), 200);
}

TEST_F(FieldFormTest, OneBoxPerFieldInTwoColumns)
{
    Start();
    for (int i = 0; i < Field::Count; ++i) {
        SCOPED_TRACE(i);
        const QCheckBox& box = SelectBox(i);
        EXPECT_EQ(box.text().toStdString(), FieldTable[static_cast<std::size_t>(i)].FieldName);
        EXPECT_EQ(box.objectName().toStdString(), "Box" + FieldTable[static_cast<std::size_t>(i)].FieldName);
        // Boxes 0 to 12 go at x 25 and the rest at x 160, each 22 pixels below the one before.
        EXPECT_EQ(box.pos(), i < 13 ? QPoint(25, 15 + 22 * i) : QPoint(160, 15 + 22 * (i - 13)));
    }
    EXPECT_EQ(FieldForm->SaveButton->geometry(), QRect(88, 327, 70, 25));
    EXPECT_EQ(FieldForm->CancelButton->geometry(), QRect(168, 327, 70, 25));
    EXPECT_GE(FieldForm->height(), 327 + 25);
    // The catalog number's box, index 0, cannot be unchecked.
    EXPECT_FALSE(SelectBox(0).isEnabled());
    EXPECT_TRUE(FieldForm->isHidden());
}

TEST_F(FieldFormTest, TheThreeExsiccataFieldsAreChosenTogether)
{
    Start();
    // The three fields are 22 to 24, which the loops reach as 22 + i.
    for (int field : {Field::ExsiccataeAbbreviation, Field::ExsiccataeID, Field::ExsiccataeNumber}) {
        SCOPED_TRACE(field);
        int toggles[3] = {0, 0, 0};
        std::vector<QMetaObject::Connection> counters;
        for (int i = 0; i < 3; ++i)
            counters.push_back(QObject::connect(&SelectBox(22 + i), &QCheckBox::toggled, [&toggles, i] { ++toggles[i]; }));
        SelectBox(field).setChecked(false);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(SelectBox(22 + i).isChecked());
            EXPECT_EQ(toggles[i], 1);  // each box changes once
        }
        SelectBox(field).setChecked(true);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(SelectBox(22 + i).isChecked());
        // Disconnected so the next field's round counts from zero.
        for (const auto& c : counters) QObject::disconnect(c);
    }
    // The others stand alone.
    SelectBox(21).setChecked(false);
    EXPECT_TRUE(SelectBox(20).isChecked());
    EXPECT_TRUE(SelectBox(22).isChecked());
}

TEST_F(FieldFormTest, SaveWritesTheSelectionAndLaysTheWindowOutAgain)
{
    Start();
    Form1->SelectFields1->trigger();
    EXPECT_TRUE(FieldForm->isVisible());
    // Turning off these 14 leaves 13 of the 27 fields selected.
    const std::vector<int> unselected = {1, 2, 6, 7, 8, 12, 14, 15, 16, 17, 18, 19, 20, 21};
    for (int field : unselected) SelectBox(field).setChecked(false);
    recorder->expectMessage("Settings saved");
    FieldForm->SaveButton->click();
    EXPECT_TRUE(recorder->allExpectedShown());
    EXPECT_TRUE(FieldForm->isHidden());

    const std::string config = ReadFileBytes(program.file("Config.txt"));
    // One character per field in table order, 1 for selected; the \r\n before it shows the line
    // ends the file uses.
    EXPECT_NE(config.find("\r\nFields: 100111000111010000000011111"), std::string::npos) << config;

    // 13 selected: first row at 60, step 30, no gaps; the others hidden.
    PhotoForm->show();
    int row = 0;
    for (int i = 0; i < Field::Count; ++i) {
        const FieldRecord& record = FieldTable[static_cast<std::size_t>(i)];
        EXPECT_EQ(record.EntryControl->isVisible(), record.Selected) << i;
        if (record.Selected) {
            // Selected entries stack 30 pixels apart from y 60, so the thirteenth sits at 420.
            EXPECT_EQ(record.EntryControl->y(), 60 + 30 * row) << i;
            EXPECT_EQ(record.KeepBox->y(), 60 + 30 * row) << i;
            ++row;
        }
    }
    PhotoForm->hide();
}

TEST_F(FieldFormTest, CatalogNumberStaysSelectedAndCancelDiscards)
{
    Start();
    Form1->SelectFields1Click();
    EXPECT_TRUE(SelectBox(0).isChecked());
    EXPECT_FALSE(SelectBox(0).isEnabled());
    SelectBox(5).setChecked(false);
    SelectBox(23).setChecked(false);
    // Cancel hides the dialog without touching FieldTable.
    FieldForm->CancelButton->click();
    EXPECT_TRUE(FieldForm->isHidden());
    EXPECT_TRUE(FieldTable[5].Selected);

    // Reopened, the dialog shows the saved choice, not the cancelled one, also where the
    // saved exsiccata flags differ from one another.
    FieldTable[24].Selected = false;
    Form1->SelectFields1Click();
    EXPECT_TRUE(SelectBox(5).isChecked());
    EXPECT_TRUE(SelectBox(22).isChecked());
    EXPECT_TRUE(SelectBox(23).isChecked());
    EXPECT_FALSE(SelectBox(24).isChecked());
    recorder->expectMessage("Settings saved");
    FieldForm->SaveButton->click();
    EXPECT_TRUE(FieldTable[5].Selected);
    EXPECT_TRUE(FieldTable[0].Selected);
    // Saving again keeps 24 off, though 22 and 23 are on.
    EXPECT_FALSE(FieldTable[24].Selected);
}

// Fields chosen after start-up work like the others: look-ups, lists and cascades.
TEST_F(FieldFormTest, AFieldSelectedLaterGetsItsLookUps)
{
    // Runs during start-up, so these four fields begin unselected.
    Start(0, [] {
        for (int field : {Field::ScientificName, Field::Country, Field::StateProvince, Field::County})
            FieldTable[static_cast<std::size_t>(field)].Selected = false;
    });
    Form1->SelectFields1Click();
    for (int field : {Field::ScientificName, Field::Country, Field::StateProvince, Field::County})
        SelectBox(field).setChecked(true);
    recorder->expectMessage("Settings saved");
    FieldForm->SaveButton->click();
    PhotoForm->show();
    EXPECT_TRUE(EntryOf(Field::Country).isVisible());
    EXPECT_TRUE(EntryOf(Field::Country).lookupStyle());

    Type(EntryOf(Field::Country), "Uni");
    // Uni completes to United States, and the state list fills for that country.
    EXPECT_EQ(EntryOf(Field::Country).text(), "United States");
    EXPECT_EQ(ListItems(EntryOf(Field::StateProvince)), (QStringList{"Arizona", "Colorado"}));
    Type(EntryOf(Field::ScientificName), "Quer");
    EXPECT_FALSE(PhotoForm->MultiListBox->isHidden());
    // The scientific name prefix brings up the multi-choice list with one entry.
    EXPECT_EQ(PhotoForm->MultiListBox->count(), 1);
    PhotoForm->hide();
}

}  // namespace
