#pragma once
// The about box: product name and program version.
#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
    ~TAboutBox() override;
    void OKButtonClick();

    QFrame* Panel1;
    QLabel* ProductName;
    QLabel* VersionLabel;
    QLabel* MakerLabel;
    QLabel* AuthorLabel;
    QLabel* Comments;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;
};

extern TAboutBox* AboutBox;

// Help > About: sets the version line, centres it on the panel and shows the box without
// making it modal (choosing the command again brings the open box forward).
void ShowAboutBox(TAboutBox& box);
