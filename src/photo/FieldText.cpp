// Field values in and out of the entry boxes.
#include "FieldTable.h"
#include "Globals.h"
#include "ProcessPhoto.h"

void SetFieldText(int field, const std::string& text)
{
    EntryOf(field).setText(ToUnicode(text));
    switch (field) {
    case Field::Country:
        LoadStates();
        break;
    case Field::StateProvince:
        LoadCounties();
        break;
    case Field::ExsiccataeAbbreviation:
        // Vascular has no exsiccata table: the identifier is left as it is.
        if (HasExsiccataTable()) EntryOf(Field::ExsiccataeID).setText(ToUnicode(LookupExsiccataId(text)));
        break;
    default:
        break;
    }
}

void CollectFieldsFromPhotoForm()
{
    // The system code page is UTF-8: every character is kept. A double quote would end the
    // CSV value, so it becomes two apostrophes.
    for (std::size_t i = 0; i < FieldTable.size(); ++i) {
        QString text = EntryOf(static_cast<int>(i)).text();
        text.replace(QChar('"'), QStringLiteral("''"));
        FieldTable[i].Value = ToAnsi(text);
    }
}

void PushFieldsToPhotoForm()
{
    for (std::size_t i = 0; i < FieldTable.size(); ++i) SetFieldText(static_cast<int>(i), FieldTable[i].Value);
}
