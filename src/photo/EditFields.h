#pragma once
// The field-selection dialog: one check box per field of FieldTable. Save makes the boxes the
// fields' Selected flags, lays the data-entry window out again and writes the settings file;
// Cancel only hides the dialog. Not modal.
#include <QDialog>

class QPushButton;

// Outer height of the dialog for n fields, and the top of its two buttons.
int FieldFormHeight(int fieldCount);
int FieldFormButtonTop(int fieldCount);

class TFieldForm : public QDialog {
    Q_OBJECT
public:
    // Builds a selection box per FieldTable record (which must exist).
    explicit TFieldForm(QWidget* owner);
    ~TFieldForm() override;

    QPushButton* SaveButton;
    QPushButton* CancelButton;

    // Sets every box from its field's Selected flag, so the dialog opens with what was saved.
    void ShowSelectedFields();

    void FieldCheck(int field, bool checked);
    void SaveButtonClick();
    void CancelButtonClick();

private:
    bool showingFlags_ = false;
};

extern TFieldForm* FieldForm;
