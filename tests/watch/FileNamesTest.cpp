#include <string>
#include <gtest/gtest.h>

#include "FileNames.h"
#include "WatchTestSupport.h"

TEST(IsJpegName, TellsPhotosFromOtherNames) {
    const struct {
        const char* name;
        bool jpeg;
    } cases[] = {
        {"IMG_0001.JPG", true}, {"img_0001.jpg", true}, {"x.JpG", true},   {"a.jpg", true},
        {".jpg", true},         {"IMG_0001.jpeg", false}, {"jpg", false}, {"ajpg", false},
        {"a.jpg.txt", false},   {"a_jpg", false},        {"", false},    {"IMG_0001.CR2", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsJpegName(c.name), c.jpeg) << '"' << c.name << '"';
}

TEST(SplitFileName, BaseIsBeforeFirstDotAndExtensionIsTheWholeRest) {
    const struct {
        std::string name, base, extension;
    } cases[] = {
        {"IMG_0001.jpg", "IMG_0001", ".jpg"},
        {"IMG_0001.tar.gz", "IMG_0001", ".tar.gz"},
        {"scan.abcdefghijk", "scan", ".abcdefghijk"},  // a long extension is kept whole
        {"IMG_0001.CR2.xmp", "IMG_0001", ".CR2.xmp"},
        {" \tIMG_0001 .CR2", "IMG_0001", ".CR2"},      // blanks and control characters trimmed
        {std::string("\x01" "A\x1f.x", 5), "A", ".x"},
        {"\xc3\x84rm.jpg", "\xc3\x84rm", ".jpg"},      // UTF-8 bytes are not trimmed
        {" .jpg", "", ".jpg"},
        {".hidden", "", ".hidden"},
        {"README", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        std::string extension = "stale";
        EXPECT_EQ(SplitFileName(c.name, extension), c.base) << '"' << c.name << '"';
        EXPECT_EQ(extension, c.extension) << '"' << c.name << '"';
    }
}

TEST(CheckBaseName, LogsNamesWithoutBaseAndPassesTheOthers) {
    TempProgramFolder program;
    EXPECT_TRUE(CheckBaseName("IMG_0001.jpg"));
    EXPECT_TRUE(LogTexts().empty());
    EXPECT_FALSE(CheckBaseName(" .jpg"));
    EXPECT_FALSE(CheckBaseName("README"));
    EXPECT_EQ(LogTexts(), (std::vector<std::string>{"No base name, left in place:  .jpg",
                                                    "No base name, left in place: README"}));
}
