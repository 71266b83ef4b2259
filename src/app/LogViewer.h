#pragma once
// The log viewer: the whole log file, read anew at every showing, scrolled to its end.
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TLogViewerForm : public QDialog {
    Q_OBJECT
public:
    explicit TLogViewerForm(QWidget* parent = nullptr);
    ~TLogViewerForm() override;
    void Button1Click();  // "Close"
    void Button2Click();  // scrolls the memo to its last line

    QPushButton* Button1;
    QPlainTextEdit* Memo1;  // editable; nothing typed here is ever written back

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

extern TLogViewerForm* LogViewerForm;

// View > View Log File: fills the memo from the log file, scrolls it to the end and shows the
// viewer modally.
void ShowLogViewer(TLogViewerForm& form);
