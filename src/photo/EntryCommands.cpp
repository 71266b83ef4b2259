// The data-entry window's two ways out: Continue takes the fields, Abort stops watching.
#include <QCheckBox>
#include <QLabel>
#include "CatalogNumber.h"
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "ProcessPhoto.h"
#include "Renamer.h"
#include "Ui.h"
#include "Wait.h"

// A blank catalog number, or one CatalogNumberRefusal rejects, only shows a message and returns,
// so the window stays open for correction.
void TPhotoForm::ProcessContinueButtonClick()
{
    const QString number = EntryOf(Field::CatalogNumber).text();
    if (number.trimmed().isEmpty()) {
        ui().showMessage("Catalog number cannot be blank");
        return;
    }
    // The catalog number becomes the photo's file name.
    if (CatalogNumberRefusal(ToAnsi(number)) != nullptr) {
        ui().showMessage("Catalog number cannot be used as a file name: no \"/\", \"\\\" or control characters, "
                         "and not \".\" or \"..\"");
        return;
    }
    // Reached only after both checks pass: the boxes are copied into FieldTable before the dialog
    // closes as accepted.
    CollectFieldsFromPhotoForm();
    if (WaitForm) WaitForm->UpperLabel->setText(QString());
    done(QDialog::Accepted);
}

void TPhotoForm::AbortButtonClick()
{
    WriteLog("Process aborted by user");
    // The main window's boxes record the abort before the work windows hide and watching stops.
    Form1->AbortCheckBox->setChecked(true);
    Form1->ContinueCheckBox->setChecked(false);
    HideWorkForms();
    StopWatching();
    if (MainWindowHandle) MainWindowHandle->showNormal();
    // AbortResult rather than Accepted tells the modal caller which way out was taken.
    done(AbortResult);
}
