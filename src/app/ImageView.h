#pragma once
#include <QImage>
#include <QWidget>

// A picture the widget owns and paints: at its own size from the top-left corner, or
// stretched to fill the widget.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);

    // The picture to draw on; an empty view first gets a white picture of its own size.
    QImage& canvas();
    const QImage& picture() const { return picture_; }
    void setPicture(QImage picture);
    void setStretch(bool stretch);
    bool stretch() const { return stretch_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    bool stretch_ = false;
};
