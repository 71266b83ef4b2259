#pragma once
#include <QComboBox>

class FolderList;

// Stands in for a drive box: lists "/" and the mounted volumes an operator would pick
// (removable media, other disks); choosing one shows its top folder in the bound folder list.
class VolumeChooser : public QComboBox {
    Q_OBJECT
public:
    explicit VolumeChooser(QWidget* parent = nullptr);

    void setFolderList(FolderList* list);
    // Shows the volume that holds the path, adding it to the list when it is not there.
    void showVolumeOf(const QString& path);

private:
    void fill();

    FolderList* list_ = nullptr;
};
