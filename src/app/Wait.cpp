#include "Wait.h"

#include <QLabel>
#include "ClampedProgressBar.h"
#include "Globals.h"
#include "Misc.h"

TWaitForm* WaitForm = nullptr;

namespace {

QLabel* MakeLine(const QString& text, QRect place, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

}  // namespace

TWaitForm::TWaitForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    WaitForm = this;
    setWindowTitle("Wait...");
    resize(359, 216);
    UpperLabel = MakeLine("Scanning", QRect(8, 56, 345, 17), this);
    LowerLabel = MakeLine("", QRect(8, 104, 345, 25), this);
    ProgressBar1 = new ClampedProgressBar(this);
    ProgressBar1->setGeometry(32, 152, 297, 25);
    // Create the native window now, so showing it later needs no set-up; it stays hidden.
    winId();
}

void TWaitForm::showEvent(QShowEvent* event)
{
    // Centred over the main window the first time it appears; later the operator's place stays.
    if (!placed_ && MainWindowHandle) {
        move(MainWindowHandle->geometry().center() - rect().center());
        placed_ = true;
    }
    QWidget::showEvent(event);
    FormShow();
}

void ShowWait(const AnsiString& upper, const AnsiString& lower)
{
    MarkLocation("Wait");
    if (!upper.empty()) WaitForm->UpperLabel->setText(ToUnicode(upper));
    if (!lower.empty()) WaitForm->LowerLabel->setText(ToUnicode(lower));
    WaitForm->show();
    WaitForm->repaint();
}
