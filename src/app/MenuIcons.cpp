/*
 * Fills the nine menu-icon slots with the style's standard icons, in the index order the header
 * gives.
 */
#include "MenuIcons.h"

#include <QStyle>

std::array<QIcon, 9> MenuIcons(const QStyle& style)
{
    // Each icon comes from the style passed in, so the icons match that style.
    auto icon = [&style](QStyle::StandardPixmap p) { return style.standardIcon(p); };
    return {
        icon(QStyle::SP_DialogSaveButton),
        icon(QStyle::SP_FileIcon),
        icon(QStyle::SP_FileDialogDetailedView),
        icon(QStyle::SP_DialogHelpButton),
        icon(QStyle::SP_DialogCloseButton),
        icon(QStyle::SP_DialogApplyButton),
        icon(QStyle::SP_MessageBoxInformation),
        icon(QStyle::SP_BrowserReload),
        icon(QStyle::SP_FileDialogListView),
    };
}
