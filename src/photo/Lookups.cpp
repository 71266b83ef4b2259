// Look-ups in the local database while the operator types: scientific names into the pick
// list, the states of a country, the counties of a state and the identifier of an exsiccata.
// Typed text reaches SQL only as a bound value; table names come only from TablePrefix.
#include <utility>
#include <QListWidget>
#include "DatabaseChoice.h"
#include "FieldTable.h"
#include "Globals.h"
#include "ProcessPhoto.h"
#include "RadioGroup.h"
#include "Renamer.h"
#include "Ui.h"

namespace {

constexpr int MaxNameRows = 25;
constexpr int MaxSearchBytes = 1000;

QString WithoutAmpEntity(QString text)
{
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
}

// At most `limit` bytes of UTF-8, never cutting a character in two.
QByteArray Utf8Prefix(const QString& text, int limit)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= limit) return bytes;
    int cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80) --cut;
    bytes.truncate(cut);
    return bytes;
}

// The text after the last comma of a comma list, once ", " is read as ",".
QString LastListItem(QString text)
{
    text.replace(QStringLiteral(", "), QStringLiteral(","));
    return text.mid(text.lastIndexOf(',') + 1);
}

std::optional<AnsiString> FindExsiccataId(const std::string& abbreviation)
{
    RunSelectQuery("SELECT * FROM " + ToUnicode(TablePrefix) + "Exsiccati WHERE Abbrev LIKE ? LIMIT 1",
                   {abbreviation});
    const TSQLQuery& query = Form1->SQLQuery1;
    if (query.Eof()) return std::nullopt;
    return ToAnsi(query.FieldByName("TID").AsString());
}

void ShowNotFound(const std::string& abbreviation)
{
    ui().showMessage("Exsiccatae Abbreviation: " + abbreviation + " not found in database");
}

}  // namespace

bool HasExsiccataTable()
{
    return TablePrefix == "Lich" || TablePrefix == "Bryo";
}

UnicodeString ExsiccataListSql()
{
    return "SELECT * FROM " + ToUnicode(TablePrefix) + "Exsiccati ORDER BY Abbrev";
}

void FillComboFromQuery(EntryBox& box, const UnicodeString& sql, const QString& column, const SqlValues& values)
{
    RunSelectQuery(sql, values);
    TSQLQuery& query = Form1->SQLQuery1;
    for (; !query.Eof(); query.Next()) box.appendItem(WithoutAmpEntity(query.FieldByName(column).AsString()));
}

void LookupNames(int field)
{
    EntryBox& box = EntryOf(field);
    QString search = box.text();
    if (field == Field::AssociatedTaxa) search = QString::fromUtf8(Utf8Prefix(LastListItem(search), MaxSearchBytes));

    QListWidget* list = PhotoForm->MultiListBox;
    list->move(list->x(), box.y() + box.height());
    list->show();
    list->raise();
    list->clear();

    // "%" and "_" typed into the box stay wildcards of LIKE, as before; the text is bound.
    RunSelectQuery("SELECT * FROM " + ToUnicode(TablePrefix) + "SciName WHERE Name LIKE ? LIMIT " +
                       QString::number(MaxNameRows),
                   {search + "%"});
    TSQLQuery& query = Form1->SQLQuery1;
    for (; !query.Eof(); query.Next()) {
        QString name = WithoutAmpEntity(query.FieldByName("Name").AsString());
        if (field == Field::AssociatedTaxa) name = ToUnicode(ExtractSciName(ToAnsi(name)));
        list->addItem(name);
    }
    if (list->count() > 0) list->setCurrentRow(0);
}

void LoadStates()
{
    EntryBox& states = EntryOf(Field::StateProvince);
    states.clearTextAndList();
    FillComboFromQuery(states, "SELECT DISTINCT State FROM Countries WHERE Country LIKE ?", "State",
                       {EntryOf(Field::Country).text()});
}

void LoadCounties()
{
    EntryBox& counties = EntryOf(Field::County);
    counties.clearTextAndList();
    FillComboFromQuery(counties, "SELECT DISTINCT County FROM Countries WHERE State LIKE ?", "County",
                       {EntryOf(Field::StateProvince).text()});
}

AnsiString LookupExsiccataId(const std::string& abbreviation)
{
    if (abbreviation.empty()) return {};
    const std::optional<AnsiString> id = FindExsiccataId(abbreviation);
    if (!id) ShowNotFound(abbreviation);
    return id.value_or(AnsiString());
}

void TPhotoForm::OnChange(int field)
{
    switch (field) {
    case Field::ScientificName:
    case Field::AssociatedTaxa:
        LookupNames(field);
        break;
    case Field::Country:
        LoadStates();
        break;
    case Field::StateProvince:
        LoadCounties();
        break;
    case Field::ExsiccataeAbbreviation: {
        if (!HasExsiccataTable()) break;
        // Runs at every keystroke: an abbreviation that matches nothing (yet) clears the
        // identifier quietly and is named once, when the box is left.
        const QString typed = EntryOf(field).text();
        std::optional<AnsiString> id;
        if (!typed.isEmpty()) id = FindExsiccataId(ToAnsi(typed));
        EntryOf(Field::ExsiccataeID).setText(ToUnicode(id.value_or(AnsiString())));
        unknownExsiccata_ = typed.isEmpty() || id ? QString() : typed;
        break;
    }
    default:
        break;
    }
}

void TPhotoForm::EditClick(int field)
{
    if (field == Field::ScientificName || field == Field::AssociatedTaxa) LookupNames(field);
}

void TPhotoForm::ExsiccataExit()
{
    const QString unknown = std::exchange(unknownExsiccata_, QString());
    // Text set by code since then (a new photo) is not what was typed.
    if (!unknown.isEmpty() && EntryOf(Field::ExsiccataeAbbreviation).text() == unknown)
        ShowNotFound(ToAnsi(unknown));
}

void TForm1::DatabaseGroupClick()
{
    const int choice = DatabaseGroup->itemIndex();
    // Vascular has no exsiccata table; TablePrefix keeps its value until watching starts.
    if (!PhotoFormCreated || !PhotoForm || choice < 1 || choice > 2) return;
    TablePrefix = TablePrefixFor(choice);
    EntryBox& abbreviations = EntryOf(Field::ExsiccataeAbbreviation);
    abbreviations.clearTextAndList();
    MakeLookupCombo(Field::ExsiccataeAbbreviation);
    FillComboFromQuery(abbreviations, ExsiccataListSql(), "Abbrev");
}
