// The keep boxes: a kept field carries its value to the next photo. A place may be kept only
// with the places above it (county with state, state with country).
#include <QCheckBox>
#include <QListWidget>
#include "FieldTable.h"
#include "Globals.h"
#include "ProcessPhoto.h"
#include "Ui.h"

namespace {

bool Kept(int field) { return FieldTable[static_cast<std::size_t>(field)].Keep; }

// Checking the box runs CheckClick again, nested, before the caller goes on.
void KeepAlso(int field)
{
    FieldRecord& record = FieldTable[static_cast<std::size_t>(field)];
    record.Keep = true;
    record.KeepBox->setChecked(true);
}

}  // namespace

// Runs for every change of a keep box, by click or by code.
void TPhotoForm::CheckClick()
{
    for (std::size_t i = 1; i < FieldTable.size(); ++i) FieldTable[i].Keep = FieldTable[i].KeepBox->isChecked();
    FieldTable[Field::CatalogNumber].Keep = true;

    if (!Kept(Field::Country) && Kept(Field::StateProvince)) {
        ui().showMessage("Cannot keep State and not Country");
        KeepAlso(Field::Country);
    }
    if (!Kept(Field::StateProvince) && Kept(Field::County)) {
        ui().showMessage("Cannot keep County and not State");
        KeepAlso(Field::StateProvince);
    }
}

// In ascending order, so a place is never kept before the place above it: no message.
void TPhotoForm::CheckAllButtonClick()
{
    for (std::size_t i = 1; i < FieldTable.size(); ++i) FieldTable[i].KeepBox->setChecked(true);
}

// In descending order, so a place is never left kept under one that was cleared: no message.
void TPhotoForm::ClearAllButtonClick()
{
    FieldTable[Field::CatalogNumber].KeepBox->setChecked(false);
    for (std::size_t i = FieldTable.size() - 1; i >= 1; --i) FieldTable[i].KeepBox->setChecked(false);
    IsNewSpecimen = false;
    MultiListBox->hide();
}
