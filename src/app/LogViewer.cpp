/*
 * Builds the log viewer dialog, a close button above a memo that fills the rest of the window, and
 * keeps the global LogViewerForm pointing at the live dialog. ShowLogViewer fills the memo and
 * scrolls it to the end before the modal run. showEvent scrolls again once the dialog appears.
 * resizeEvent keeps the memo filling the dialog below the 40-pixel button strip.
 */
#include "LogViewer.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include "Misc.h"
#include "Guarded.h"

TLogViewerForm* LogViewerForm = nullptr;

TLogViewerForm::TLogViewerForm(QWidget* parent)
    : QDialog(parent),
      Button1(new QPushButton(QStringLiteral("Close"), this)),
      Memo1(new QPlainTextEdit(QStringLiteral("Memo1"), this))
{
    LogViewerForm = this;
    setWindowTitle(QStringLiteral("Quenwick Log File"));
    resize(574, 629);
    Button1->setGeometry(248, 8, 73, 25);
    Button1->setAutoDefault(false);
    Memo1->setGeometry(0, 40, 574, 589);
    QFont font = Memo1->font();
    font.setPixelSize(13);
    Memo1->setFont(font);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
}

TLogViewerForm::~TLogViewerForm()
{
    // Only the dialog that LogViewerForm still names clears it.
    if (LogViewerForm == this)
        LogViewerForm = nullptr;
}

void TLogViewerForm::Button1Click()
{
    close();
}

void TLogViewerForm::Button2Click()
{
    QScrollBar* bar = Memo1->verticalScrollBar();
    // Setting the bar to its maximum shows the last line, but the maximum is right only once the
    // memo has its final size.
    bar->setValue(bar->maximum());
}

void TLogViewerForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Now that the memo has its real size, its scroll range is final.
    Button2Click();
}

void TLogViewerForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The 40 pixels keep the button strip clear: a dialog 629 pixels high gives the memo 589, the
    // same as at construction.
    Memo1->setGeometry(0, 40, width(), height() - 40);
}

void ShowLogViewer(TLogViewerForm& form)
{
    // The log's lines end in CR LF; the memo wants plain line ends.
    QString text = ReadTextFile(QString::fromStdString(LogFilePath()));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    form.Memo1->setPlainText(text);
    // This scroll runs before the dialog is shown, and showEvent repeats it once the layout is
    // final.
    form.Button2Click();
    form.exec();
}
