#pragma once
#include <QColor>
#include <QComboBox>

// A field's entry box in the data-entry window: an edit line with an optional list.
// It reports only what the operator does: typed() after a change typed into the edit line
// (with the completion from the list already made) and picked() after an item of the list
// was chosen. Text set by code reports nothing. Qt's own combo box also reports "activated"
// when the edit line is left holding an item's text; that is no pick and is not passed on.
class EntryBox : public QComboBox {
    Q_OBJECT
public:
    explicit EntryBox(QWidget* parent = nullptr);

    // Look-up style shows the list button and completes typed text from the list; the
    // simple style is an edit line only.
    void setLookupStyle(bool lookup);
    bool lookupStyle() const { return lookup_; }

    QString text() const { return currentText(); }
    void setText(const QString& text);  // from code: no handler runs
    void clearTextAndList();
    // Appends to the list and keeps the text (Qt would otherwise show the first item).
    void appendItem(const QString& item);

    void setTextColour(const QColor& colour);
    QColor textColour() const { return colour_; }

    void showPopup() override;

signals:
    void typed();
    void picked();
    // The operator's focus moved on from this box to another control of the window.
    void left();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void completeTyped(const QString& text);
    void applyLook();

    bool lookup_ = false;
    bool finishingEdit_ = false;  // Qt's "activated" from leaving the edit line
    bool deleting_ = false;       // the last key removed text: nothing to complete
    QColor colour_ = Qt::black;
};
