/*
 * Builds a fixed-size About dialog: a sunken panel of labels and an OK button that closes it. The
 * global AboutBox points at the most recently built box and is cleared only by that same box's
 * destructor. ShowAboutBox fills in the version text, centres that label on the panel and shows
 * the box without making it modal. showEvent centres the whole window on its screen each time it
 * appears.
 */
#include "About.h"

#include <algorithm>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include "DesignFont.h"
#include "Globals.h"
#include "Guarded.h"

TAboutBox* AboutBox = nullptr;

namespace {

QLabel* MakeLabel(QWidget* parent, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->move(left, top);
    label->adjustSize();
    return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent), Panel1(new QFrame(this)), OKButton(new QPushButton(QStringLiteral("OK"), this))
{
    // Registers this box as the global one; a later box replaces the pointer.
    AboutBox = this;
    setWindowTitle(QStringLiteral("About"));
    // The fixed size matches the hand-placed geometry below, so the labels never reflow.
    setFixedSize(298, 213);
    UseDesignFont(*this);
    Panel1->setGeometry(9, 16, 281, 161);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);

    ProductName = MakeLabel(Panel1, QStringLiteral("Quenwick"), 96, 16);
    ProductName->resize(93, 16);
    QFont bold = ProductName->font();
    bold.setBold(true);
    bold.setPixelSize(13);
    ProductName->setFont(bold);

    // This placeholder text is replaced with the real version by ShowAboutBox.
    VersionLabel = MakeLabel(Panel1, QStringLiteral("VersionLabel"), 112, 53);
    VersionLabel->setAlignment(Qt::AlignCenter);
    MakerLabel = MakeLabel(Panel1, QStringLiteral("Quenwick herbarium imaging"), 66, 82);
    AuthorLabel = MakeLabel(Panel1, QStringLiteral("Written by the Quenwick team"), 86, 105);
    Comments = MakeLabel(Panel1, QStringLiteral("2025"), 130, 124);
    // Wide enough for its text in whichever font stands in.
    Comments->resize(std::max(24, Comments->width()), std::max(13, Comments->height()));
    Comments->setWordWrap(true);

    OKButton->setGeometry(111, 180, 75, 25);
    OKButton->setDefault(true);
    // The click reaches OKButtonClick through the guarded wrapper.
    connect(OKButton, &QPushButton::clicked, this, guarded([this] { OKButtonClick(); }));
}

TAboutBox::~TAboutBox()
{
    // Clears the global pointer only if no newer box has taken it over.
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::OKButtonClick()
{
    // done() hides the box and sets its result whether it was shown modally or not.
    done(QDialog::Accepted);
}

void TAboutBox::showEvent(QShowEvent* event)
{
    // Centred on the screen each time it appears.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

void ShowAboutBox(TAboutBox& box)
{
    box.VersionLabel->setText(QStringLiteral("Version ") + QString::fromStdString(ProgramVersion));
    box.VersionLabel->adjustSize();
    // Integer halves centre the label: a 281-pixel panel and an 81-pixel label give x = 140 - 40 =
    // 100.
    box.VersionLabel->move(box.Panel1->width() / 2 - box.VersionLabel->width() / 2,
                           box.VersionLabel->y());
    box.show();
    box.raise();
    box.activateWindow();
}
