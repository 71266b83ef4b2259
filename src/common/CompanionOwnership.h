#pragma once
// Which photo a sidecar or companion file belongs to, by base name. The XMP writer and the
// companion move both ask here, so that they never disagree about a file.
#include <string>
#include <string_view>
#include <vector>

// True when a file of base name `fileBase` is the own sidecar or companion of the photo of base
// name `photoBase`: the two are equal byte for byte, or equal without regard to ASCII case while
// no other photo of the folder (`folderPhotoBases`; the photo itself may be among them) has that
// base name, ignoring case. With IMG_0001.jpg and img_0001.jpg in one folder, img_0001.xmp is
// img_0001.jpg's only; beside IMG_0001.jpg alone it is IMG_0001.jpg's.
bool IsOwnCompanion(std::string_view photoBase, std::string_view fileBase,
                    const std::vector<std::string>& folderPhotoBases);
