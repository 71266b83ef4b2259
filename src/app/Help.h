#pragma once
// The help window: the online help pages in a small embedded browser.
#include <QDialog>
#include "HelpPages.h"

class QPushButton;
class WebBrowser;

class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
    ~THelpForm() override;

    // Reload what is held, load the page, reload again: the same three steps for both pages.
    void LoadPage(const QUrl& page);
    void Button1Click();  // "Close"
    void Button2Click();  // "Contents": the help index page

    const HelpPages& Pages() const { return pages_; }
    void SetPages(const HelpPages& pages) { pages_ = pages; }

    WebBrowser* CppWebBrowser1;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    HelpPages pages_ = HelpPages::Online();
};

extern THelpForm* HelpForm;

// Help > Help: loads the main help page and shows the window modally.
void ShowHelpWindow(THelpForm& form);
