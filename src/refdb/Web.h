#pragma once
// Reference database updates: the portal updates (ReferenceUpdates.h, WebText.h) and the
// countries import through the small browser window.
#include <QStringView>
#include <QUrl>
#include <QWidget>
#include "Database.h"
#include "ReferenceUpdates.h"
#include "WebText.h"

class WebBrowser;

// The small window whose browser loads the countries page. Created hidden at start-up;
// the countries command shows it while the page loads.
class TWebForm : public QWidget {
    Q_OBJECT
public:
    explicit TWebForm(QWidget* parent = nullptr);

    WebBrowser* Browser;

    // Runs when the browser has loaded a page: imports the countries page's rows.
    void BrowserDocumentComplete();

private:
    bool importing_ = false;  // a page that completes meanwhile starts no second import
};

extern TWebForm* WebForm;

// The countries page; a placeholder until the maker's real address is set.
inline constexpr const char* CountriesPage = "http://quenwick.example.org/UpdateCountries.php";

// What the countries command does, with the page to load.
void StartCountriesImport(const QUrl& page);

// The page's markup as the import reads it: the root element, tag names in capitals.
QString RootMarkup(const QString& page);
// Four-letter capital tags removed, "&amp;" (any case) made "&".
QString CleanCountriesText(const QString& markup);
// Three SQL literals separated by commas outside quotes: quoted text, a number or NULL.
bool ParseCountryRow(QStringView row, SqlValues& values);

struct CountriesImport {
    int stored = 0;
    int refused = 0;  // rows that did not parse or were not stored
};
// Replaces the rows of Countries with the text's rows ("<BR>" between them) in one transaction,
// moving the progress bar; no row stored rolls it back. Throws SqlError for a failed statement.
CountriesImport ImportCountryRows(TSQLConnection& db, const QString& text);
