// The data-entry window as start-up builds it: its rows, keep rules and modal behaviour.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include "FieldTable.h"
#include "Globals.h"
#include "Guarded.h"
#include "ImageView.h"
#include "ModalRun.h"
#include "PhotoFieldLayout.h"
#include "PhotoTestSupport.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"

namespace {

using PhotoFormTest = PhotoWindowTest;

QCheckBox& KeepBox(int field) { return *FieldTable[static_cast<std::size_t>(field)].KeepBox; }

TEST_F(PhotoFormTest, EveryFieldGetsAKeepBoxAndAnEntryBoxOnItsRow)
{
    Start();
    // At width 1120 with all 27 fields selected, the layout gives rows 21 apart from 65, an
    // 18-high entry and a 288-wide entry, as in the layout test's 1120/27 case.
    ASSERT_EQ(PhotoForm->layoutWidth(), 1120);
    // 27 selected fields: rows 21 apart from 65.
    for (int i = 0; i < Field::Count; ++i) {
        SCOPED_TRACE(i);
        const FieldRecord& record = FieldTable[static_cast<std::size_t>(i)];
        ASSERT_NE(record.KeepBox, nullptr);
        ASSERT_NE(record.EntryControl, nullptr);
        // The keep box is 17 high, one less than its entry box. Both share the row's top.
        EXPECT_EQ(record.KeepBox->geometry(), QRect(704, 65 + 21 * i, 113, 17));
        EXPECT_EQ(record.EntryControl->geometry(), QRect(817, 65 + 21 * i, 288, 18));
        // A keep box's caption is the field name cut to 16 characters. "MinimumElevation" is
        // exactly 16, and "ExsiccataeAbbreviation" loses its tail.
        EXPECT_EQ(record.KeepBox->text(), QString::fromStdString(record.FieldName).left(16));
    }
    EXPECT_EQ(KeepBox(17).text(), "MinimumElevation");
    EXPECT_EQ(KeepBox(22).text(), "ExsiccataeAbbrev");
    EXPECT_EQ(KeepBox(1).text(), "OtherCatalogNumb");

    // Field 0's box is unchecked and disabled while its Keep flag is true, so for this field the
    // box does not mirror the flag.
    EXPECT_FALSE(KeepBox(0).isChecked());
    EXPECT_FALSE(KeepBox(0).isEnabled());
    EXPECT_TRUE(FieldTable[0].Keep);
    EXPECT_FALSE(KeepBox(23).isEnabled());
    EXPECT_TRUE(KeepBox(22).isEnabled());

    EXPECT_EQ(EntryOf(Field::ProcessingStatus).text(), "No Set Status");
    // Eleven processing statuses, with "Closed" the last at index 10.
    EXPECT_EQ(EntryOf(Field::ProcessingStatus).count(), 11);
    EXPECT_EQ(EntryOf(Field::ProcessingStatus).itemText(10), "Closed");
    EXPECT_EQ(ListItems(EntryOf(Field::Country)),
              (QStringList{"United States", "Canada", "Trinidad & Tobago"}));
    for (int field : {Field::Country, Field::StateProvince, Field::County, Field::ProcessingStatus})
        EXPECT_TRUE(EntryOf(field).lookupStyle()) << field;
    for (int field : {Field::ScientificName, Field::AssociatedTaxa, Field::ExsiccataeAbbreviation, 1, 26})
        EXPECT_FALSE(EntryOf(field).lookupStyle()) << field;
    EXPECT_EQ(EntryOf(Field::ExsiccataeAbbreviation).count(), 0);  // Vascular: no exsiccata list

    EXPECT_TRUE(PhotoForm->MultiListBox->isHidden());
    EXPECT_TRUE(PhotoForm->CarriedOverLabel->isHidden());
    EXPECT_TRUE(PhotoForm->FullSizeButton->isHidden());
    EXPECT_TRUE(PhotoFormCreated);
    EXPECT_EQ(TablePrefix, "Vasc");
    EXPECT_EQ(PhotoForm->DatabaseLabel->text(), "Vascular");
    // The image area sits left of the keep boxes: it ends at 689, short of their left edge at 704.
    EXPECT_EQ(PhotoForm->Image1->geometry(), QRect(0, 55, 689, 533));
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(PhotoFormTest, UnselectedFieldsAreHiddenAndTheOthersStandWithoutGaps)
{
    const std::vector<int> shown = {0, 3, 5, 9, 10, 11, 22, 23, 24};
    // The lambda runs before the windows are built, so only these nine fields are selected when
    // the rows are placed.
    Start(1, [&] {
        for (FieldRecord& record : FieldTable) record.Selected = false;
        for (int field : shown) FieldTable[static_cast<std::size_t>(field)].Selected = true;
    });
    // The form is shown because isVisible is false for every child of a hidden window.
    PhotoForm->show();
    int row = 0;
    for (int i = 0; i < Field::Count; ++i) {
        const FieldRecord& record = FieldTable[static_cast<std::size_t>(i)];
        const bool selected = std::find(shown.begin(), shown.end(), i) != shown.end();
        EXPECT_EQ(record.EntryControl->isVisible(), selected) << i;
        EXPECT_EQ(record.KeepBox->isVisible(), selected) << i;
        if (selected) {
            // Only selected fields advance the row. For example, field 22 is the seventh shown, so
            // it is on row 6 at 65 + 30 × 6 = 245. With nine fields the step is 30, as in the
            // 18-field layout case.
            EXPECT_EQ(record.EntryControl->y(), 65 + 30 * row++) << i;
        }
    }
    // Lichen: the exsiccata box is a look-up box with the table's abbreviations in order.
    EXPECT_TRUE(EntryOf(Field::ExsiccataeAbbreviation).lookupStyle());
    EXPECT_EQ(ListItems(EntryOf(Field::ExsiccataeAbbreviation)),
              (QStringList{"Cladoniae Exs.", "Flora & Lich.", "Lich. Gr. Exs."}));
    EXPECT_EQ(TablePrefix, "Lich");
    EXPECT_EQ(PhotoForm->DatabaseLabel->text(), "Lichen");
    PhotoForm->hide();
}

TEST_F(PhotoFormTest, AMissingReferenceTableIsReportedOnceAndTheWindowIsStillBuilt)
{
    // The tables are dropped before any window exists, so the failures come while the windows are
    // built below.
    RunSql("DROP TABLE Countries; DROP TABLE LichExsiccati;");
    // Every expected message is registered before construction, because all three appear during
    // it.
    recorder->expectMessage("Select either Code 39 or Code 128")
        .expectMessage("Unable to read Countries from the database: no such table: Countries")
        .expectMessage("Unable to read LichExsiccati from the database: no such table: LichExsiccati");
    new TForm1(program.folder());
    // Choosing database 1 (Lichen) makes the photo form read the LichExsiccati table it no longer
    // finds.
    Form1->DatabaseGroup->setItemIndex(1);
    new TPhotoForm(Form1);
    EXPECT_TRUE(PhotoFormCreated);
    EXPECT_EQ(EntryOf(Field::Country).count(), 0);
    EXPECT_EQ(EntryOf(Field::ExsiccataeAbbreviation).count(), 0);
    EXPECT_TRUE(recorder->allExpectedShown());
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(PhotoFormTest, KeepRulesRepairWithTheirMessagesInOrder)
{
    struct Step {
        int field;
        bool checked;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::string> messages;
        bool country, state, county;
    };
    // Each case lists the boxes to click in order, the messages the repairs must show, and the
    // final Keep flags. Checking County alone forces State and then Country, with one message per
    // level.
    const Case cases[] = {
        {"county alone", {{Field::County, true}},
         {"Cannot keep County and not State", "Cannot keep State and not Country"}, true, true, true},
        {"state alone", {{Field::StateProvince, true}}, {"Cannot keep State and not Country"}, true, true, false},
        {"country unchecked under a kept state",
         {{Field::Country, true}, {Field::StateProvince, true}, {Field::Country, false}},
         {"Cannot keep State and not Country"}, true, true, false},
        {"top down", {{Field::Country, true}, {Field::StateProvince, true}, {Field::County, true}}, {}, true, true,
         true},
        {"bottom up release", {{Field::Country, true}, {Field::StateProvince, true}, {Field::StateProvince, false}},
         {}, true, false, false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first makes every case start with no kept location field.
        PhotoForm->ClearAllButtonClick();
        for (const std::string& message : c.messages) recorder->expectMessage(message);
        for (const Step& step : c.steps) KeepBox(step.field).setChecked(step.checked);
        EXPECT_TRUE(recorder->allExpectedShown());
        EXPECT_EQ(FieldTable[Field::Country].Keep, c.country);
        EXPECT_EQ(FieldTable[Field::StateProvince].Keep, c.state);
        EXPECT_EQ(FieldTable[Field::County].Keep, c.county);
        // After each repair the boxes are checked to agree with the flags again.
        for (int field : {Field::Country, Field::StateProvince, Field::County})
            EXPECT_EQ(KeepBox(field).isChecked(), FieldTable[static_cast<std::size_t>(field)].Keep);
    }
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(PhotoFormTest, CheckAllAndUncheckAllSetEveryFlagWithoutAMessage)
{
    // Field 20 is unselected, so its row is hidden when Check all runs.
    Start(0, [] { FieldTable[20].Selected = false; });
    KeepBox(Field::County).setChecked(false);
    // IsNewSpecimen is set so that Clear all can be seen resetting it.
    IsNewSpecimen = true;

    PhotoForm->CheckAllButton->click();
    for (int i = 0; i < Field::Count; ++i) EXPECT_TRUE(FieldTable[static_cast<std::size_t>(i)].Keep) << i;
    EXPECT_TRUE(KeepBox(20).isChecked());  // a hidden row too
    EXPECT_TRUE(KeepBox(23).isChecked());  // and the disabled identifier
    // Field 0's box stays unchecked even under Check all.
    EXPECT_FALSE(KeepBox(0).isChecked());

    // The pick list is shown so that Clear all can be seen hiding it.
    PhotoForm->MultiListBox->show();
    PhotoForm->ClearAllButton->click();
    // The loop starts at 1 because Clear all leaves field 0's Keep flag true.
    for (int i = 1; i < Field::Count; ++i) EXPECT_FALSE(FieldTable[static_cast<std::size_t>(i)].Keep) << i;
    EXPECT_TRUE(FieldTable[0].Keep);
    EXPECT_FALSE(IsNewSpecimen);
    EXPECT_TRUE(PhotoForm->MultiListBox->isHidden());
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

// Escape, Return and the window manager's close reach the running window; none ends it.
TEST_F(PhotoFormTest, OnlyItsButtonsEndTheModalWindow)
{
    Start();
    bool aborted = false;
    QObject::connect(PhotoForm->AbortButton, &QPushButton::clicked, guarded([&] { aborted = true; }));
    std::vector<std::string> stillOpen;
    // A zero-delay timer fires only once RunModal's event loop is running, so the keys reach the
    // window while it is modal.
    QTimer::singleShot(0, guarded([&] {
        QWidget* targets[] = {PhotoForm, PhotoForm->AbortButton, &EntryOf(1), &EntryOf(Field::Country)};
        for (QWidget* target : targets) {
            target->setFocus();
            for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(target, key);
                stillOpen.push_back(PhotoForm->isVisible() ? "open" : "closed");
            }
        }
        PhotoForm->windowHandle()->close();  // as the window manager closes a window
        QCoreApplication::processEvents();
        stillOpen.push_back(PhotoForm->isVisible() ? "open" : "closed");
        // Only this call ends the loop, so RunModal must return Accepted.
        PhotoForm->done(QDialog::Accepted);
    }));
    EXPECT_EQ(RunModal(*PhotoForm), QDialog::Accepted);
    EXPECT_EQ(stillOpen, std::vector<std::string>(13, "open"));
    // Return and Enter on the focused Abort button did not click it.
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

}  // namespace
