#pragma once
#include <QWidget>
#include "TextTypes.h"

class QLabel;
class ClampedProgressBar;

// The wait window: two centred bold lines and a progress bar. Not modal; closing only hides it.
class TWaitForm : public QWidget {
    Q_OBJECT
public:
    explicit TWaitForm(QWidget* parent = nullptr);

    QLabel* UpperLabel;
    QLabel* LowerLabel;
    ClampedProgressBar* ProgressBar1;

    void FormShow() {}  // nothing to prepare when it appears

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool placed_ = false;
};

extern TWaitForm* WaitForm;

// Sets the lines whose text is not empty, shows the window and paints it at once.
void ShowWait(const AnsiString& upper, const AnsiString& lower);
