// The data-entry window's two ways out: Continue takes the fields, Abort stops watching.
#include <algorithm>
#include <QCheckBox>
#include <QLabel>
#include "FieldTable.h"
#include "Globals.h"
#include "Misc.h"
#include "ProcessPhoto.h"
#include "Renamer.h"
#include "Ui.h"
#include "Wait.h"

namespace {

// The catalog number becomes the photo's file name.
bool UsableAsFileName(const QString& number)
{
    if (number == "." || number == "..") return false;
    return std::none_of(number.begin(), number.end(), [](QChar c) {
        return c == '/' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7F;
    });
}

}  // namespace

void TPhotoForm::ProcessContinueButtonClick()
{
    const QString number = EntryOf(Field::CatalogNumber).text();
    if (number.trimmed().isEmpty()) {
        ui().showMessage("Catalog number cannot be blank");
        return;
    }
    if (!UsableAsFileName(number)) {
        ui().showMessage("Catalog number cannot be used as a file name: no \"/\", \"\\\" or control characters, "
                         "and not \".\" or \"..\"");
        return;
    }
    CollectFieldsFromPhotoForm();
    if (WaitForm) WaitForm->UpperLabel->setText(QString());
    done(QDialog::Accepted);
}

void TPhotoForm::AbortButtonClick()
{
    WriteLog("Process aborted by user");
    Form1->AbortCheckBox->setChecked(true);
    Form1->ContinueCheckBox->setChecked(false);
    HideWorkForms();
    StopWatching();
    if (MainWindowHandle) MainWindowHandle->showNormal();
    done(AbortResult);
}
