#pragma once
#include <QListWidget>

// A folder list: the current folder's ancestors from "/" down, then its sub-folders.
// Opening an entry (double click or Enter) selects that folder. Selecting a folder, by the
// operator or by code, also makes it the process's current directory; a folder that does
// not exist raises an error and leaves the list as it was.
class FolderList : public QListWidget {
    Q_OBJECT
public:
    explicit FolderList(QWidget* parent = nullptr);  // starts on the current directory

    // The current folder, absolute, without a trailing "/" except for "/" itself.
    QString directory() const { return directory_; }
    // Throws std::runtime_error with the system's error text when the folder cannot be selected.
    void setDirectory(const QString& path);

signals:
    void directoryChanged(const QString& path);

private:
    void refill();
    void open(QListWidgetItem* item);

    QString directory_;
};
