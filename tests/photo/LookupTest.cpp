// Field text, cascades and look-ups on a seeded database.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtTest/QTest>
#include "FieldTable.h"
#include "Globals.h"
#include "PhotoHost.h"
#include "PhotoTestSupport.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"

namespace {

using LookupTest = PhotoWindowTest;

QStringList PickList()
{
    QStringList items;
    for (int i = 0; i < PhotoForm->MultiListBox->count(); ++i) items << PhotoForm->MultiListBox->item(i)->text();
    return items;
}

int PickRow() { return PhotoForm->MultiListBox->currentRow(); }

TEST_F(LookupTest, CountryStateAndCountyCascadeFromCode)
{
    Start();
    SetFieldText(Field::County, "Old County");
    SetFieldText(Field::Country, "United States");
    EXPECT_EQ(ListItems(EntryOf(Field::StateProvince)), (QStringList{"Arizona", "Colorado"}));
    EXPECT_EQ(EntryOf(Field::StateProvince).text(), "");
    EXPECT_EQ(EntryOf(Field::County).text(), "Old County");  // only the next level is emptied

    SetFieldText(Field::StateProvince, "Arizona");
    EXPECT_EQ(ListItems(EntryOf(Field::County)), (QStringList{"Pima", "Cochise"}));
    EXPECT_EQ(EntryOf(Field::County).text(), "");
    SetFieldText(Field::County, "Pima");
    EXPECT_EQ(EntryOf(Field::Country).text(), "United States");
    EXPECT_EQ(EntryOf(Field::StateProvince).text(), "Arizona");
    EXPECT_EQ(EntryOf(Field::County).text(), "Pima");

    // "&amp;" in the table is shown as "&"; LIKE finds the stored form through the wildcard.
    SetFieldText(Field::Country, "Trinidad %");
    EXPECT_EQ(ListItems(EntryOf(Field::StateProvince)), QStringList{"Tobago"});
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(LookupTest, TypingCompletesFromTheListAndRunsTheCascade)
{
    Start();
    EntryBox& country = EntryOf(Field::Country);
    country.setFocus();
    Type(country, "ca");
    EXPECT_EQ(country.text(), "Canada");
    EXPECT_EQ(country.lineEdit()->selectedText(), "nada");
    EXPECT_EQ(ListItems(EntryOf(Field::StateProvince)), (QStringList{"Ontario", "Quebec"}));
    // Deleting the completed part completes nothing again.
    QTest::keyClick(&country, Qt::Key_Backspace);
    EXPECT_EQ(country.text(), "Ca");  // the list's spelling stays
    EXPECT_EQ(EntryOf(Field::StateProvince).count(), 0);
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

// Qt's combo box reports "activated" when a box is left holding one of its items; that is no
// pick, and must not empty the state the operator filled in.
TEST_F(LookupTest, LeavingABoxThatHoldsAListItemRunsNoCascade)
{
    Start();
    PhotoForm->show();
    QApplication::setActiveWindow(PhotoForm);
    SetFieldText(Field::Country, "Canada");
    SetFieldText(Field::StateProvince, "Ontario");
    EntryOf(Field::Country).setFocus();
    QCoreApplication::processEvents();
    EntryOf(1).setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(EntryOf(Field::StateProvince).text(), "Ontario");
    EXPECT_EQ(ListItems(EntryOf(Field::StateProvince)), (QStringList{"Ontario", "Quebec"}));
    PhotoForm->hide();
}

TEST_F(LookupTest, TypedNamesListTheTableRowsUnderTheBox)
{
    Start();
    EntryBox& name = EntryOf(Field::ScientificName);
    Type(name, "Pin");
    // In the name index's order (the table holds them in another).
    EXPECT_EQ(PickList(), (QStringList{"Pinguicula vulgaris L.", "Pinus edulis Engelm.",
                                       "Pinus ponderosa Douglas ex C. Lawson"}));
    EXPECT_EQ(PickRow(), 0);
    EXPECT_FALSE(PhotoForm->MultiListBox->isHidden());
    EXPECT_EQ(PhotoForm->MultiListBox->y(), name.y() + name.height());

    // Associated taxa: the name after the last comma is looked up and listed without authors.
    EntryBox& taxa = EntryOf(Field::AssociatedTaxa);
    Type(taxa, "Quercus alba, Pin");
    EXPECT_EQ(PickList(), (QStringList{"Pinguicula vulgaris", "Pinus edulis", "Pinus ponderosa"}));
    EXPECT_EQ(PhotoForm->MultiListBox->y(), taxa.y() + taxa.height());
    QTest::keyClick(&taxa, Qt::Key_Down);
    QTest::keyClick(&taxa, Qt::Key_Down);
    taxa.setFocus();
    QTest::keyClick(&taxa, Qt::Key_Return);
    EXPECT_EQ(taxa.text(), "Quercus alba,Pinus ponderosa");
    EXPECT_EQ(taxa.lineEdit()->cursorPosition(), taxa.text().size());
    EXPECT_TRUE(PhotoForm->MultiListBox->isHidden());

    // "&amp;" in any letter case reads as "&".
    name.setText("");
    Type(name, "Rub");
    EXPECT_EQ(PickList(), QStringList{"Rubus idaeus & allies"});
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(LookupTest, PickListKeysMoveWithinTheListAndEnterTakesTheSelection)
{
    Start();
    EntryBox& name = EntryOf(Field::ScientificName);
    Type(name, "Pin");
    ASSERT_EQ(PhotoForm->MultiListBox->count(), 3);
    QTest::keyClick(&name, Qt::Key_Up);
    EXPECT_EQ(PickRow(), 0);  // the first stays
    for (int i = 0; i < 4; ++i) QTest::keyClick(&name, Qt::Key_Down);
    EXPECT_EQ(PickRow(), 2);  // the last stays
    QTest::keyClick(&name, Qt::Key_Up);
    EXPECT_EQ(PickRow(), 1);
    QTest::keyClick(&name, Qt::Key_Escape);
    EXPECT_TRUE(PhotoForm->MultiListBox->isHidden());
    PhotoForm->MultiListBox->show();
    HideWorkForms();  // when a pass ends
    EXPECT_TRUE(PhotoForm->MultiListBox->isHidden());
    // Hidden, the list still holds its selection, and Enter takes it.
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(name.text(), "Pinus edulis Engelm.");

    // With nothing listed, Enter and the arrows change nothing.
    name.setText("");
    Type(name, "Zzz");
    EXPECT_EQ(PhotoForm->MultiListBox->count(), 0);
    EXPECT_FALSE(PhotoForm->MultiListBox->isHidden());  // an empty list is still shown
    QTest::keyClick(&name, Qt::Key_Down);
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(name.text(), "Zzz");
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(LookupTest, AClickOnThePickListFillsTheBoxItWasOpenedFor)
{
    Start();
    Type(EntryOf(Field::ScientificName), "Pinus");
    PhotoForm->MultiListBox->setCurrentRow(1);
    PhotoForm->MultiListBoxClick();
    EXPECT_EQ(EntryOf(Field::ScientificName).text(), "Pinus ponderosa Douglas ex C. Lawson");
    EXPECT_TRUE(PhotoForm->MultiListBox->isHidden());

    Type(EntryOf(Field::AssociatedTaxa), "Abies, Quercus alba,Ps");
    PhotoForm->MultiListBoxClick();
    EXPECT_EQ(EntryOf(Field::AssociatedTaxa).text(), "Abies, Quercus alba,Pseudotsuga menziesii");
    EXPECT_EQ(EntryOf(Field::ScientificName).text(), "Pinus ponderosa Douglas ex C. Lawson");
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

// Quotes and SQL typed into a box are only ever a bound value; "%" and "_" stay LIKE wildcards.
TEST_F(LookupTest, TypedTextReachesTheDatabaseOnlyAsABoundValue)
{
    Start(1);
    struct Case {
        const char* typed;
        QStringList names;
    };
    const Case cases[] = {
        {"O'Brien\"", {}},
        {"x'; DROP TABLE LichSciName; --", {}},
        {"') OR 1=1 --", {}},
        {"%florida", {"Usnea florida (L.) Weber"}},
        {"Cl_donia", {"Cladonia rangiferina (L.) Weber ex F.H. Wigg."}},
    };
    EntryBox& name = EntryOf(Field::ScientificName);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        name.setText("");
        Type(name, c.typed);
        EXPECT_EQ(PickList(), c.names);
    }
    recorder->expectMessage("Exsiccatae Abbreviation: x' OR '1'='1 not found in database");
    SetFieldText(Field::ExsiccataeAbbreviation, "x' OR '1'='1");
    SetFieldText(Field::Country, "' OR ''='");
    EXPECT_EQ(EntryOf(Field::StateProvince).count(), 0);

    // Every table is still there and whole.
    name.setText("");
    Type(name, "Usnea");
    EXPECT_EQ(PickList(), QStringList{"Usnea florida (L.) Weber"});
    EXPECT_TRUE(recorder->allExpectedShown());
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(LookupTest, ExsiccataIdentifierFollowsTheAbbreviation)
{
    Start(1);
    EntryBox& id = EntryOf(Field::ExsiccataeID);
    SetFieldText(Field::ExsiccataeAbbreviation, "Cladoniae Exs.");
    EXPECT_EQ(id.text(), "202");
    SetFieldText(Field::ExsiccataeAbbreviation, "cladoniae exs.");  // LIKE ignores letter case
    EXPECT_EQ(id.text(), "202");

    recorder->expectMessage("Exsiccatae Abbreviation: Nowhere Exs. not found in database");
    SetFieldText(Field::ExsiccataeAbbreviation, "Nowhere Exs.");
    EXPECT_EQ(id.text(), "");
    EXPECT_TRUE(recorder->allExpectedShown());

    id.setText("kept");
    SetFieldText(Field::ExsiccataeAbbreviation, "");
    EXPECT_EQ(id.text(), "");
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

// Typing runs the look-up at every key: no message per key, one when the box is left.
TEST_F(LookupTest, AnUnknownTypedAbbreviationIsNamedOnceWhenTheBoxIsLeft)
{
    Start(1);
    PhotoForm->show();
    QApplication::setActiveWindow(PhotoForm);
    EntryBox& abbreviation = EntryOf(Field::ExsiccataeAbbreviation);
    EntryBox& id = EntryOf(Field::ExsiccataeID);
    abbreviation.setFocus();
    Type(abbreviation, "Lich. Gr. Exs.");
    EXPECT_EQ(id.text(), "101");
    Type(abbreviation, "x");
    EXPECT_EQ(abbreviation.text(), "Lich. Gr. Exs.x");
    EXPECT_EQ(id.text(), "");

    recorder->expectMessage("Exsiccatae Abbreviation: Lich. Gr. Exs.x not found in database");
    EntryOf(1).setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder->allExpectedShown());
    // Leaving again says nothing more.
    abbreviation.setFocus();
    QCoreApplication::processEvents();
    EntryOf(1).setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorder->unexpectedBoxes());
    PhotoForm->hide();
}

// Vascular has no exsiccata table: nothing is looked up and the identifier is left alone.
TEST_F(LookupTest, UnderVascularTheIdentifierIsLeftAlone)
{
    Start(0);
    EntryOf(Field::ExsiccataeID).setText("77");
    EXPECT_NO_THROW(SetFieldText(Field::ExsiccataeAbbreviation, "Cladoniae Exs."));
    Type(EntryOf(Field::ExsiccataeAbbreviation), "x");
    EXPECT_EQ(EntryOf(Field::ExsiccataeID).text(), "77");
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST_F(LookupTest, TheDatabaseChoiceRefillsTheExsiccataList)
{
    Start(0);
    EntryBox& abbreviations = EntryOf(Field::ExsiccataeAbbreviation);
    abbreviations.setText("typed");
    Form1->DatabaseGroup->setItemIndex(2);
    EXPECT_EQ(TablePrefix, "Bryo");
    EXPECT_EQ(ListItems(abbreviations), QStringList{"Musci Exs."});
    EXPECT_EQ(abbreviations.text(), "");
    EXPECT_TRUE(abbreviations.lookupStyle());
    SetFieldText(Field::ExsiccataeAbbreviation, "Musci Exs.");
    EXPECT_EQ(EntryOf(Field::ExsiccataeID).text(), "404");

    Form1->DatabaseGroup->setItemIndex(1);
    EXPECT_EQ(ListItems(abbreviations), (QStringList{"Cladoniae Exs.", "Flora & Lich.", "Lich. Gr. Exs."}));
    // Vascular, or no choice at all, leaves the prefix and the list as they are.
    for (int choice : {0, -1}) {
        Form1->DatabaseGroup->setItemIndex(choice);
        EXPECT_EQ(TablePrefix, "Lich");
        EXPECT_EQ(abbreviations.count(), 3);
    }
    EXPECT_EQ(PhotoForm->DatabaseLabel->text(), "Vascular");
    EXPECT_FALSE(recorder->unexpectedBoxes());
}

TEST(ExtractSciName, TakesTheFirstNameWithItsRankAndDropsTheAuthor)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Quercus alba L.", "Quercus alba"},
        {"Abies lasiocarpa var. arizonica (Merriam) Lemmon", "Abies lasiocarpa var. arizonica"},
        {"Pinus ponderosa var scopulorum", "Pinus ponderosa"},
        {"cf. Quercus gambelii", "Quercus gambelii"},
        {"Carex aquatilis subsp. stans Holm", "Carex aquatilis subsp. stans"},
        {"Salix arctica f. x Dahl", "Salix arctica f. x"},
        {"Poa annua vé reptans", "Poa annua vé reptans"},  // one character, not one byte
        {"Rosa woodsii ssp. ultramontana (S. Watson) Roy L. Taylor", "Rosa woodsii ssp. ultramontana"},
        {"Poa annua v/ reptans", "Poa annua v/ reptans"},  // "." is any character
        {"Müller 12 Pinus edulis", "Pinus edulis"},
        {"quercus alba", ""},
        {"", ""},
        {"Q", ""},
    };
    for (const auto& [text, name] : cases) EXPECT_EQ(ExtractSciName(text), name) << text;
}

TEST_F(LookupTest, CollectedValuesKeepEveryCharacterAndQuoteAsTwoApostrophes)
{
    Start();
    EntryOf(1).setText("He said \"hi\"");
    EntryOf(2).setText("Müller, Ñandú 中文 €");
    EntryOf(3).setText("");
    CollectFieldsFromPhotoForm();
    EXPECT_EQ(FieldTable[1].Value, "He said ''hi''");
    EXPECT_EQ(FieldTable[2].Value, "Müller, Ñandú 中文 €");
    EXPECT_EQ(FieldTable[3].Value, "");
    EXPECT_EQ(FieldTable[Field::ProcessingStatus].Value, "No Set Status");
}

// The CSV and XMP code reaches the window through the program's host.
TEST_F(LookupTest, TheProgramHostReadsTheWindows)
{
    Start(1);
    MainWindowPhotoHost& host = ProgramPhotoHost();
    host.setFieldText(Field::Country, "Canada");
    EXPECT_EQ(host.entryText(Field::Country), "Canada");
    EXPECT_EQ(EntryOf(Field::StateProvince).count(), 2);
    EXPECT_EQ(host.extractSciName("Usnea florida (L.) Weber"), "Usnea florida");
    Type(EntryOf(Field::ScientificName), "Us");
    host.hidePickList();
    EXPECT_TRUE(PhotoForm->MultiListBox->isHidden());
    EntryOf(4).setText("a\"b");
    host.collectFieldsFromPhotoForm();
    EXPECT_EQ(FieldTable[4].Value, "a''b");
    EXPECT_EQ(host.databaseChoice(), 1);
    EXPECT_EQ(host.csvFileName(), "Images.csv");
    EXPECT_EQ(host.watchedFolder() + "/", program.folder());
    EXPECT_FALSE(host.includeSciname());
    EXPECT_FALSE(host.createSidecar());
}

}  // namespace
