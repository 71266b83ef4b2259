#include "RadioGroup.h"

#include <algorithm>
#include <QButtonGroup>
#include <QRadioButton>
#include "Guarded.h"

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this))
{
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_.append(button);
        group_->addButton(button, i);
    }
    connect(group_, &QButtonGroup::idToggled, this,
            guarded([this](int id, bool checked) { operatorChose(id, checked); }));
    placeButtons();
}

QString RadioGroup::itemText(int index) const
{
    const QRadioButton* b = buttons_.value(index);
    return b ? b->text() : QString();
}

void RadioGroup::setItemIndex(int index)
{
    index = std::clamp(index, -1, count() - 1);
    if (index == index_) return;
    index_ = index;  // first, so the toggles below are not taken for the operator's choice
    if (index < 0) {
        // An exclusive group refuses to uncheck its last button.
        group_->setExclusive(false);
        for (QRadioButton* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
    } else {
        buttons_[index]->setChecked(true);
    }
    emit clicked();
}

void RadioGroup::operatorChose(int id, bool checked)
{
    if (!checked || id == index_) return;
    index_ = id;
    emit clicked();
}

void RadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    placeButtons();
}

// Items share the room below the caption evenly, one above the other.
void RadioGroup::placeButtons()
{
    if (buttons_.isEmpty()) return;
    const int top = fontMetrics().height() + 1;
    const int bottom = 3;
    const int rowHeight = std::max(1, (height() - top - bottom) / count());
    for (int i = 0; i < count(); ++i) {
        const int rowTop = top + i * rowHeight;
        const int h = std::min(rowHeight, buttons_[i]->sizeHint().height());
        // Narrow margins: the groups are small and the captions need the room.
        buttons_[i]->setGeometry(4, rowTop + (rowHeight - h) / 2, std::max(1, width() - 6), h);
    }
}
