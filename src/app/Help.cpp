/*
 * Builds the help dialog at fixed design geometry and connects its two buttons, through guarded
 * slots, to closing and to loading the index page. The global HelpForm points at the live dialog
 * and is cleared only by that same dialog's destructor. ShowHelpWindow loads the main page before
 * it runs the dialog modally.
 */
#include "Help.h"

#include <QPushButton>
#include "WebBrowser.h"
#include "Guarded.h"

THelpForm* HelpForm = nullptr;

THelpForm::THelpForm(QWidget* parent)
    : QDialog(parent),
      CppWebBrowser1(new WebBrowser(this)),
      Button1(new QPushButton(QStringLiteral("Close"), this)),
      Button2(new QPushButton(QStringLiteral("Contents"), this))
{
    HelpForm = this;
    setWindowTitle(QStringLiteral("Quenwick Online Help"));
    setFixedSize(804, 473);
    CppWebBrowser1->setGeometry(0, 56, 804, 417);
    Button1->setGeometry(680, 10, 97, 33);
    Button2->setGeometry(353, 10, 97, 33);
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, guarded([this] { Button1Click(); }));
    connect(Button2, &QPushButton::clicked, this, guarded([this] { Button2Click(); }));
}

THelpForm::~THelpForm()
{
    // Only the dialog that HelpForm still names clears it, so destroying an older dialog does not
    // blank the pointer to a newer one.
    if (HelpForm == this)
        HelpForm = nullptr;
}

void THelpForm::LoadPage(const QUrl& page)
{
    CppWebBrowser1->refresh();
    CppWebBrowser1->navigate(page);
    CppWebBrowser1->refresh();
}

void THelpForm::Button1Click()
{
    close();
}

void THelpForm::Button2Click()
{
    LoadPage(pages_.index);
}

void ShowHelpWindow(THelpForm& form)
{
    form.LoadPage(form.Pages().main);
    form.exec();
}
