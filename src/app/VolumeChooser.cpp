/*
 * Fills a combo box with "/" and the mounted volumes whose root lies under common user places, and
 * ties it to a FolderList both ways. Picking an entry sets the list's directory, and each
 * directoryChanged selects the volume that holds the new path. Each item's data is its root path,
 * which findData uses for lookups.
 */
#include "VolumeChooser.h"

#include <QStorageInfo>
#include "FolderList.h"
#include "Guarded.h"

namespace {

// System mounts (proc, sys, run-time folders, snap images) are no place for photos.
bool IsOperatorVolume(const QStorageInfo& volume)
{
    if (!volume.isValid() || !volume.isReady()) return false;
    const QString root = volume.rootPath();
    if (root == "/") return true;
    static const char* const places[] = {"/media/", "/mnt/", "/run/media/", "/home", "/srv", "/data"};
    for (const char* place : places)
        if (root.startsWith(QLatin1String(place))) return true;
    return false;
}

}  // namespace

VolumeChooser::VolumeChooser(QWidget* parent) : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    fill();
    connect(this, &QComboBox::activated, this, guarded([this](int index) {
                // list_ stays null until setFolderList, and a negative index selects nothing.
                if (list_ && index >= 0) list_->setDirectory(itemData(index).toString());
            }));
}

void VolumeChooser::fill()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (IsOperatorVolume(volume) && !roots.contains(volume.rootPath())) roots.append(volume.rootPath());
    // Since "/" is a prefix of every other root, sorting keeps it first.
    if (!roots.contains("/")) roots.prepend("/");
    roots.sort();
    for (const QString& root : roots) addItem(root, root);
}

void VolumeChooser::setFolderList(FolderList* list)
{
    list_ = list;
    connect(list, &FolderList::directoryChanged, this, guarded([this](const QString& path) { showVolumeOf(path); }));
    // Selects the list's current folder at once, without waiting for a change.
    showVolumeOf(list->directory());
}

void VolumeChooser::showVolumeOf(const QString& path)
{
    const QString root = QStorageInfo(path).rootPath();
    // An empty root falls back to "/", which fill() always adds.
    int index = findData(root.isEmpty() ? QString("/") : root);
    if (index < 0) {
        // A root not found is appended at the end, outside the sorted order.
        addItem(root, root);
        index = count() - 1;
    }
    setCurrentIndex(index);
}
