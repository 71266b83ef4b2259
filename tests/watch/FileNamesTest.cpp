#include <string>
#include <gtest/gtest.h>

#include "FileNames.h"
#include "RecordingUi.h"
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

// A catalog number read from a label or typed in becomes a file name: one that names no file of
// the target folder (or one elsewhere) is refused with the reason, shown and logged.
TEST(CheckBaseName, RefusesNumbersThatCannotNameAFile) {
    const struct {
        std::string number;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {"QZX0012345", nullptr},
        {" QZX0012345", nullptr},  // not blank: kept as it is
        {"A.B", nullptr},
        {"...", nullptr},
        {"", "\"\" is blank"},
        {"   ", "\"   \" is blank"},
        {" \t", "\" ?\" is blank"},
        {"QZX/0012345", "\"QZX/0012345\" holds \"/\""},
        {"..", "\"..\" is no file name"},
        {".", "\".\" is no file name"},
        {"QZX\\0012345", "\"QZX\\0012345\" holds \"\\\""},
        {std::string("QZX\0" "12", 6), "\"QZX?12\" holds a control character"},
        {"QZX\n12", "\"QZX?12\" holds a control character"},
        {"QZX\x7f" "12", "\"QZX?12\" holds a control character"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        TempProgramFolder program;
        ScopedRecordingUi ui;
        const std::string text = c.reason ? std::string("Catalog number ") + c.reason +
                                                ": IMG_0001.jpg stays in the watched folder"
                                          : std::string();
        if (c.reason) ui->expectMessage(text);
        EXPECT_EQ(CheckBaseName(c.number, "IMG_0001.jpg"), c.reason == nullptr);
        EXPECT_EQ(LogTexts(), c.reason ? std::vector<std::string>{text} : std::vector<std::string>{});
    }
}
