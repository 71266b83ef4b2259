#pragma once
#include <QWidget>

class QTextBrowser;

// The small window whose browser loads the countries page. Created hidden at start-up;
// the countries import shows it while the page loads.
class TWebForm : public QWidget {
    Q_OBJECT
public:
    explicit TWebForm(QWidget* parent = nullptr);

    // The page view; the browser class of the import replaces this plain view when it lands.
    QTextBrowser* Browser;

    // Runs when the page has loaded; the countries import fills it.
    void BrowserDocumentComplete();
};

extern TWebForm* WebForm;
