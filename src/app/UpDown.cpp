/*
 * Implements an arrow pair that holds a clamped whole-number position and mirrors it into an
 * optional line edit. Each click steps by the increment through setPosition, which clamps and
 * rewrites the edit; clicked() is raised afterwards even when clamping left the position
 * unchanged.
 */
#include "UpDown.h"

#include <algorithm>
#include <QLineEdit>
#include <QToolButton>
#include "Guarded.h"

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::clicked, this, guarded([this] { step(Button::Next); }));
    connect(down_, &QToolButton::clicked, this, guarded([this] { step(Button::Prev); }));
}

void UpDown::setAssociate(QLineEdit* edit)
{
    edit_ = edit;
    writeAssociate();
}

void UpDown::setMin(int value)
{
    min_ = value;
    // Re-clamps the current position into the new range.
    setPosition(position_);
}

void UpDown::setMax(int value)
{
    max_ = value;
    setPosition(position_);
}

void UpDown::setPosition(int value)
{
    // Ordering the limits first lets a min above the max still clamp: with min 11 and max -1, the
    // value 15 becomes 11.
    const int limited = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
    // An unchanged position skips the write, so text typed into the edit stays.
    if (limited == position_) return;
    position_ = limited;
    writeAssociate();
}

void UpDown::step(Button button)
{
    setPosition(position_ + (button == Button::Next ? increment_ : -increment_));
    emit clicked(button);
}

void UpDown::writeAssociate()
{
    if (edit_) edit_->setText(QString::number(position_));
}

void UpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The down button takes the remainder, so an odd height leaves no gap.
    down_->setGeometry(0, half, width(), height() - half);
}
