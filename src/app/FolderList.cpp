/*
 * Keeps a list widget in step with one folder. directory_ holds the cleaned absolute path, refill
 * rebuilds every entry from it, and setDirectory changes the process's current directory before it
 * touches either of them. Each entry carries its full path as PathRole data, so activating an
 * entry hands that path back to setDirectory through a queued call. Errors thrown by a selection
 * reach the error box through the guarded wrappers and not the event loop.
 */
#include "FolderList.h"

#include <cerrno>
#include <stdexcept>
#include <unistd.h>
#include <QDir>
#include <QStyle>
#include "Guarded.h"
#include "Paths.h"

namespace {
constexpr int PathRole = Qt::UserRole;
// Each ancestor level, and the sub-folder rows below the last one, is indented this many blanks
// further than the row above.
constexpr int IndentBlanks = 2;  // per level
}  // namespace

FolderList::FolderList(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    // The starting folder does not go through chdir because it already is the current directory.
    directory_ = QDir::cleanPath(QDir::currentPath());
    refill();
    connect(this, &QListWidget::itemActivated, this, guarded([this](QListWidgetItem* item) { open(item); }));
}

void FolderList::setDirectory(const QString& path)
{
    // A relative path resolves against the list's own folder, not the process's: ".." from
    // "/home/a" cleans to "/home".
    const QString target = QDir::cleanPath(QDir(directory_).absoluteFilePath(path));
    const QByteArray native = QFile::encodeName(target);
    // chdir comes first, so a folder that cannot be entered leaves directory_ and the entries as
    // they were. errno is saved before the message is built, because building it could change
    // errno.
    if (::chdir(native.constData()) != 0) {
        const int saved = errno;
        throw std::runtime_error("Cannot select folder " + target.toStdString() + ": " + SystemErrorText(saved));
    }
    // Selecting the current folder again still runs chdir, but it neither refills the list nor
    // emits directoryChanged.
    if (target == directory_) return;
    directory_ = target;
    refill();
    emit directoryChanged(directory_);
}

void FolderList::open(QListWidgetItem* item)
{
    if (!item) return;
    // Refilling deletes the item the view is still signalling about: select once the event is done.
    const QString path = item->data(PathRole).toString();
    // The path is copied into the lambda because the item is gone by the time the queued call
    // runs.
    QMetaObject::invokeMethod(this, guarded([this, path] { setDirectory(path); }), Qt::QueuedConnection);
}

void FolderList::refill()
{
    clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);

    // Ancestors, each one step further in.
    QStringList parts = directory_.split('/', Qt::SkipEmptyParts);
    QString path = "/";
    auto addEntry = [this](const QString& text, const QString& fullPath, const QIcon& icon) {
        auto* item = new QListWidgetItem(icon, text, this);
        item->setData(PathRole, fullPath);
        item->setToolTip(fullPath);
        return item;
    };
    QListWidgetItem* current = addEntry("/", "/", openIcon);
    for (int i = 0; i < parts.size(); ++i) {
        // Builds each ancestor path without doubling the root slash. For "/home/a" the path goes
        // "/", "/home", "/home/a", and the rows are indented 2 and then 4 blanks.
        path = (path == "/" ? "/" : path + "/") + parts[i];
        current = addEntry(QString(IndentBlanks * (i + 1), ' ') + parts[i], path, openIcon);
    }

    // Sub-folders, hidden ones left out, in name order.
    const QStringList children =
        QDir(directory_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Sub-folders sit one level deeper than the folder itself, so with two path parts they get 6
    // blanks.
    const QString prefix(IndentBlanks * (parts.size() + 1), ' ');
    for (const QString& child : children) {
        const QString childPath = directory_ == "/" ? "/" + child : directory_ + "/" + child;
        addEntry(prefix + child, childPath, closedIcon);
    }
    // current ends on the last ancestor row, which is the folder itself, or on "/" when directory_
    // is the root.
    setCurrentItem(current);
    scrollToItem(current);
}
