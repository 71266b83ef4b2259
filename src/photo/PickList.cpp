// The pick list under the scientific-name and associated-taxa boxes: Enter takes the selected
// name, Up and Down move the selection, Escape hides the list, a click takes the clicked name.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include "FieldTable.h"
#include "Globals.h"
#include "ProcessPhoto.h"

namespace {

int SelectedRow(const QListWidget& list)
{
    const QList<QListWidgetItem*> items = list.selectedItems();
    return items.isEmpty() ? -1 : list.row(items.first());
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// The keys both boxes share; the list is used whether it is shown or not.
void MoveOrHide(QListWidget& list, int key)
{
    const int row = SelectedRow(list);
    if (key == Qt::Key_Down) {
        if (row < list.count() - 1) list.setCurrentRow(row + 1);
    } else if (key == Qt::Key_Up) {
        if (row > 0) list.setCurrentRow(row - 1);
    } else if (key == Qt::Key_Escape) {
        list.hide();
    }
}

// The picked name follows the last comma of the list directly, with no blank.
std::string AssociatedTaxaWith(const QString& name)
{
    const QString text = EntryOf(Field::AssociatedTaxa).text();
    return ToAnsi(text.left(text.lastIndexOf(',') + 1) + name);
}

}  // namespace

void TPhotoForm::SciNameKeyPress(int key)
{
    if (IsEnter(key)) {
        const int row = SelectedRow(*MultiListBox);
        if (row < 0) return;
        SetFieldText(Field::ScientificName, ToAnsi(MultiListBox->item(row)->text()));
        MultiListBox->hide();
        return;
    }
    MoveOrHide(*MultiListBox, key);
}

void TPhotoForm::AssocKeyPress(int key)
{
    if (IsEnter(key)) {
        const int row = SelectedRow(*MultiListBox);
        if (row < 0) return;
        SetFieldText(Field::AssociatedTaxa, AssociatedTaxaWith(MultiListBox->item(row)->text()));
        PressEndKey();
        MultiListBox->hide();
        return;
    }
    MoveOrHide(*MultiListBox, key);
}

void TPhotoForm::MultiListBoxClick()
{
    const int row = SelectedRow(*MultiListBox);
    if (row < 0) return;
    const QString name = MultiListBox->item(row)->text();
    EntryBox& associated = EntryOf(Field::AssociatedTaxa);
    // A list opened below the associated-taxa box serves it; otherwise the scientific name.
    if (MultiListBox->y() > associated.y()) {
        SetFieldText(Field::AssociatedTaxa, AssociatedTaxaWith(name));
        associated.setFocus();
        PressEndKey();
    } else {
        EntryOf(Field::ScientificName).setText(name);
    }
    MultiListBox->hide();
}

void PressEndKey()
{
    if (auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget()))
        if (QLineEdit* edit = box->lineEdit()) edit->end(false);
}
