#pragma once
#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A framed group of radio buttons with one chosen index, -1 for none. Like the operator's
// click, code that sets a different index raises clicked(); setting the same index raises nothing.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const { return index_; }
    // Limits the index to -1 .. count()-1 first.
    void setItemIndex(int index);
    int count() const { return static_cast<int>(buttons_.size()); }
    QString itemText(int index) const;
    QRadioButton* button(int index) const { return buttons_.value(index); }

signals:
    void clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();
    void operatorChose(int id, bool checked);

    QList<QRadioButton*> buttons_;
    QButtonGroup* group_;
    int index_ = -1;
};
