// Which photo a sidecar or companion belongs to: the exact base name first, a base name that
// differs only in letter case only while no other photo of the folder could claim it.
#include <gtest/gtest.h>

#include "CompanionOwnership.h"

TEST(CompanionOwnership, ExactNameFirstOtherCaseOnlyWithoutARival) {
    struct Case {
        const char* photo;
        const char* file;
        std::vector<std::string> folderPhotos;
        bool own;
    };
    const Case cases[] = {
        {"IMG_0001", "IMG_0001", {"IMG_0001", "img_0001"}, true},   // exact, even beside a rival
        {"IMG_0001", "img_0001", {"IMG_0001"}, true},               // the only photo of that name
        {"IMG_0001", "img_0001", {}, true},                         // the photo has left the folder already
        {"IMG_0001", "img_0001", {"IMG_0001", "img_0001"}, false},  // img_0001.jpg's own
        {"IMG_0001", "img_0001", {"Img_0001"}, false},              // claimed by neither: ambiguous
        {"IMG_0001", "IMG_0002", {"IMG_0001"}, false},
        {"IMG_0001", "IMG_00011", {"IMG_0001"}, false},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", {}, false},      // only ASCII letters fold
        {"", "", {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOwnCompanion(c.photo, c.file, c.folderPhotos), c.own) << c.photo << " / " << c.file;
}
