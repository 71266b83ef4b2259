/*
 * Holds one QImage that callers either replace or draw into through canvas, and asks for a repaint
 * after each change. Painting shows the image unscaled from the top-left corner, or scaled to the
 * widget's rectangle.
 */
#include "ImageView.h"

#include <QPainter>

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

QImage& ImageView::canvas()
{
    if (picture_.isNull()) {
        // expandedTo keeps the picture at least 1×1, so a widget that has not been sized yet still
        // gets a drawable image.
        picture_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
        picture_.fill(Qt::white);
    }
    update();  // the caller draws next; paint when control returns to the loop
    return picture_;
}

void ImageView::setPicture(QImage picture)
{
    picture_ = std::move(picture);
    update();
}

void ImageView::setStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

void ImageView::paintEvent(QPaintEvent*)
{
    if (picture_.isNull()) return;
    QPainter painter(this);
    if (stretch_)
        painter.drawImage(rect(), picture_);
    else
        painter.drawImage(QPoint(0, 0), picture_);
}
