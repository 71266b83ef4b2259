#include "EntryBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include "Guarded.h"

EntryBox::EntryBox(QWidget* parent) : QComboBox(parent)
{
    // Qt's combo box handles the edit line's editingFinished itself and may report
    // "activated" from there. Our first handler is connected before the combo box's, the
    // second after it, so an "activated" in between is known to come from leaving the line.
    auto* edit = new QLineEdit(this);
    connect(edit, &QLineEdit::editingFinished, this, guarded([this] { finishingEdit_ = true; }));
    setLineEdit(edit);
    connect(edit, &QLineEdit::editingFinished, this, guarded([this] { finishingEdit_ = false; }));
    setCompleter(nullptr);  // completion is ours, from the list
    setInsertPolicy(QComboBox::NoInsert);

    connect(this, &QComboBox::activated, this, guarded([this] {
        if (!finishingEdit_) emit picked();
    }));
    connect(edit, &QLineEdit::textEdited, this, guarded([this](const QString& text) {
        completeTyped(text);
        emit typed();
    }));
    installEventFilter(this);
    applyLook();
}

void EntryBox::setLookupStyle(bool lookup)
{
    if (lookup == lookup_) return;
    lookup_ = lookup;
    applyLook();
}

void EntryBox::setText(const QString& text)
{
    // The edit line's own setter: the list's current item is left alone and nothing is reported.
    lineEdit()->setText(text);
}

void EntryBox::clearTextAndList()
{
    clear();
    lineEdit()->clear();
}

void EntryBox::appendItem(const QString& item)
{
    const QString text = lineEdit()->text();
    addItem(item);
    if (lineEdit()->text() != text) lineEdit()->setText(text);
}

void EntryBox::setTextColour(const QColor& colour)
{
    // A new style sheet makes Qt polish the box again, which costs more than the rest of a
    // photo's hand-off: only a real change of colour sets one.
    if (colour == colour_) return;
    colour_ = colour;
    applyLook();
}

void EntryBox::showPopup()
{
    if (lookup_) QComboBox::showPopup();
}

bool EntryBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            deleting_ = key == Qt::Key_Backspace || key == Qt::Key_Delete;
        } else if (event->type() == QEvent::FocusOut) {
            // Not when our own list drops down or another window (a message) takes the focus.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                runGuarded([this] { emit left(); });
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void EntryBox::wheelEvent(QWheelEvent* event)
{
    // The wheel would change the text without the operator's pick and without its look-ups.
    event->ignore();
}

// As the operator types at the end of the text, the first list item that begins with it
// (letter case aside) completes it; the completed part stays selected, so typing on replaces it.
void EntryBox::completeTyped(const QString& text)
{
    if (!lookup_ || deleting_ || text.isEmpty()) return;
    QLineEdit* edit = lineEdit();
    if (edit->cursorPosition() != text.size()) return;
    for (int i = 0; i < count(); ++i) {
        const QString item = itemText(i);
        if (!item.startsWith(text, Qt::CaseInsensitive)) continue;
        edit->setText(item);
        edit->setSelection(static_cast<int>(item.size()), -static_cast<int>(item.size() - text.size()));
        return;
    }
}

void EntryBox::applyLook()
{
    // Always a style sheet: Qt draws a box whose sheet was set and then cleared without its
    // list button. The simple style gives the edit line the button's room.
    QString sheet = QStringLiteral("QComboBox, QLineEdit { color: %1; }").arg(colour_.name());
    if (!lookup_)
        sheet += QStringLiteral(" QComboBox { padding-right: 0px; } QComboBox::drop-down { width: 0px; border: none; }");
    setStyleSheet(sheet);
}
