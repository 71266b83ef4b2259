#pragma once
#include <QProgressBar>

// A smooth progress bar whose position is limited to its range: Qt ignores a value outside
// it, while callers expect a full bar above the maximum and an empty one below the minimum.
class ClampedProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit ClampedProgressBar(QWidget* parent = nullptr);
    void setPosition(int position);
    int position() const { return value(); }
};
