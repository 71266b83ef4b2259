/*
 * Imports the countries page through a small browser window. StartCountriesImport names the table,
 * labels the wait form and navigates; when the browser reports a loaded page,
 * BrowserDocumentComplete checks it, cleans its markup and stores its rows in Countries. WebForm
 * is set by the constructor, so the window must exist before an import starts. While UpdatingAll
 * is set, a completed import runs the next step of the chain kept in UpdateAllStep.
 */
#include "Web.h"

#include <QLabel>
#include "ClampedProgressBar.h"
#include "Globals.h"
#include "Guarded.h"
#include "Renamer.h"
#include "ScopedFlag.h"
#include "Ui.h"
#include "Wait.h"
#include "WebBrowser.h"

TWebForm* WebForm = nullptr;

TWebForm::TWebForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    WebForm = this;
    setWindowTitle("WebForm");
    resize(270, 147);
    QFont f = font();
    f.setFamilies({"Tahoma", "DejaVu Sans Condensed", "DejaVu Sans"});
    f.setPixelSize(11);
    setFont(f);
    Browser = new WebBrowser(this);
    Browser->setGeometry(16, 8, 249, 129);
    connect(Browser, &WebBrowser::documentComplete, this, guarded([this] { BrowserDocumentComplete(); }));
}

void StartCountriesImport(const QUrl& page)
{
    // BrowserDocumentComplete imports rows only when this names Countries.
    WebImportTable = "Countries";
    WaitForm->UpperLabel->setText("Downloading Data");
    WaitForm->LowerLabel->setText("Countries");
    WebForm->Browser->navigate(page);
    WebForm->show();
    WaitForm->show();
}

void TForm1::UpdateCountries1Click()
{
    StartCountriesImport(QUrl(QString::fromLatin1(CountriesPage)));
}

namespace {

// A page that did not load, or held no row to store: the old rows stay, and nothing of the
// import is left on screen or pending.
void EndWithoutImport()
{
    ui().showMessage("Unable to download new data...");
    WaitForm->close();
    UpdatingAll = false;
}

// Update All's chain, continued by each import that completes while it runs.
void ContinueUpdateAll()
{
    // The step is advanced before its command runs, so a command that completes and calls back
    // here starts the following step. After step 4, the countries import, the chain ends.
    const std::int32_t step = UpdateAllStep;
    UpdateAllStep = step + 1;
    switch (step) {
    case 0: Form1->UpdateLichenDataClick(); break;
    case 1: Form1->UpdateLichenExsiccati1Click(); break;
    case 2: Form1->UpdateBryophyteDataClick(); break;
    case 3: Form1->UpdateBryophyteExsiccati1Click(); break;
    case 4: Form1->UpdateCountries1Click(); break;
    default:
        UpdatingAll = false;
        ui().showMessage("All databases updated");
    }
}

}  // namespace

void TWebForm::BrowserDocumentComplete()
{
    if (importing_) return;
    const ScopedFlag importing(importing_);
    ShowWait("Importing Data", "");
    // Events processed here may deliver another loaded page, which the guard above turns away.
    ui().processEvents();
    hide();

    // An error page is not the countries page, whatever its length.
    if (Browser->loadFailed() || Browser->httpStatus() >= 400) {
        EndWithoutImport();
        return;
    }
    const QString text = CleanCountriesText(RootMarkup(Browser->documentMarkup()));
    // A cleaned text under 100 characters is taken as no countries page.
    if (text.size() < 100) {
        EndWithoutImport();
        return;
    }
    if (WebImportTable == "Countries") {
        const CountriesImport result = ImportCountryRows(Form1->SQLConnection1, text);
        if (result.refused > 0)
            ui().showMessage(std::to_string(result.refused) + (result.refused == 1 ? " row" : " rows") +
                             " of the countries page could not be read or stored and " +
                             (result.refused == 1 ? "was" : "were") + " left out.");
        if (result.stored == 0) {
            EndWithoutImport();
            return;
        }
    }
    WaitForm->close();
    if (!UpdatingAll) {
        ui().showMessage("Complete");
        return;
    }
    ContinueUpdateAll();
}
