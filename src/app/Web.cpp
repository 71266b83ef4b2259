/*
 * Builds the countries window: it registers itself as WebForm, sets an 11-pixel font and places a
 * plain text browser at a fixed spot.
 */
#include "Web.h"

#include <QTextBrowser>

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
    Browser = new QTextBrowser(this);
    Browser->setGeometry(16, 8, 249, 129);
}

void TWebForm::BrowserDocumentComplete()
{
    // Filled by the countries import (reference database updates).
}
