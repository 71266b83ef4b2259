#include "PhotoTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QtTest/QTest>
#include <sqlite3.h>
#include "EditFields.h"
#include "Globals.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "Wait.h"

const char* const SeedReferenceTables =
    "INSERT INTO Countries VALUES ('United States','Arizona','Pima'),('United States','Arizona','Cochise'),"
    "('United States','Colorado','Boulder'),('Canada','Ontario','Ottawa'),('Canada','Quebec','Montreal'),"
    "('Trinidad &amp; Tobago','Tobago','Saint John');"
    "INSERT INTO VascSciName VALUES ('Pinus ponderosa Douglas ex C. Lawson'),('Pinus edulis Engelm.'),"
    "('Pinguicula vulgaris L.'),('Quercus alba L.'),('Abies lasiocarpa var. arizonica (Merriam) Lemmon'),"
    "('Pseudotsuga menziesii (Mirb.) Franco'),('Rubus idaeus &amp; allies');"
    "INSERT INTO LichSciName VALUES ('Cladonia rangiferina (L.) Weber ex F.H. Wigg.'),('Usnea florida (L.) Weber');"
    "INSERT INTO LichExsiccati VALUES ('Cladoniae Exs.','Cladoniae exsiccatae',202),"
    "('Lich. Gr. Exs.','Lichenes Graeci',101),('Flora &AMP; Lich.','Flora and lichens',303);"
    "INSERT INTO BryoExsiccati VALUES ('Musci Exs.','Musci exsiccati',404);";

void PhotoWindowTest::SetUp()
{
    TestApplication();
    RunSql(SeedReferenceTables);
}

void PhotoWindowTest::TearDown()
{
    delete PhotoForm;
    delete FieldForm;
    delete Form1;
}

void PhotoWindowTest::RunSql(const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(program.file("Quenwick.db").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

void PhotoWindowTest::Start(int database, const std::function<void()>& beforePhotoForm)
{
    recorder->expectMessage("Select either Code 39 or Code 128");
    new TForm1(program.folder());
    new TWaitForm(Form1);
    Form1->DatabaseGroup->setItemIndex(database);
    new TFieldForm(Form1);
    if (beforePhotoForm) beforePhotoForm();
    new TPhotoForm(Form1);
    ASSERT_TRUE(recorder->allExpectedShown());
}

void PhotoWindowTest::Type(EntryBox& box, const QString& text)
{
    QTest::keyClicks(&box, text);
}

QStringList ListItems(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i) items << box.itemText(i);
    return items;
}
