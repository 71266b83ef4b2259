/*
 * Decides by base name whether a file belongs to a photo: an exact match always does, a match that
 * differs only in letter case only when no other photo of the folder claims it.
 */
#include "CompanionOwnership.h"

#include "FileSystem.h"

bool IsOwnCompanion(std::string_view photoBase, std::string_view fileBase,
                    const std::vector<std::string>& folderPhotoBases) {
    if (fileBase == photoBase) return true;
    if (!SameNameNoCase(fileBase, photoBase)) return false;
    // Any other photo whose base name equals the file's without regard to case takes the file
    // away, since the match would be ambiguous.
    for (const std::string& other : folderPhotoBases)
        if (other != photoBase && SameNameNoCase(other, fileBase)) return false;
    return true;
}
