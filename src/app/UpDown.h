#pragma once
#include <QWidget>

class QLineEdit;
class QToolButton;

// Two arrow buttons that move a whole-number position within a range and write it into a
// bound edit as plain decimal text. An arrow click raises clicked() with its button.
class UpDown : public QWidget {
    Q_OBJECT
public:
    enum class Button { Next, Prev };  // up, down

    explicit UpDown(QWidget* parent = nullptr);

    void setAssociate(QLineEdit* edit);
    QLineEdit* associate() const { return edit_; }
    int min() const { return min_; }
    int max() const { return max_; }
    int position() const { return position_; }
    int increment() const { return increment_; }
    void setMin(int value);
    void setMax(int value);
    void setIncrement(int value) { increment_ = value; }
    // Limited to the range; the bound edit gets the new text.
    void setPosition(int value);

signals:
    void clicked(UpDown::Button button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void step(Button button);
    void writeAssociate();

    QToolButton* up_;
    QToolButton* down_;
    QLineEdit* edit_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    int position_ = 0;
    int increment_ = 1;
};
