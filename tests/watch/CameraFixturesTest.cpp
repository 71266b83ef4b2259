// The end-to-end fixtures themselves: the labels read with zbarimg and with our engine, and the
// camera's steps as the program's folder listing meets them.
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "CameraFixtures.h"
#include "FileSystem.h"
#include "GreyJpegLoader.h"
#include "NullScanHost.h"
#include "ScanDriver.h"
#include "TempDir.h"

// Seed 3 places the label; the photo must read the same through zbarimg and through the program's
// own scan of the grey-loaded pixels.
TEST(CameraFixtures, LabelsReadWithZbarAndWithOurEngine) {
    TempDir dir;
    const std::string path = dir.file("IMG_0001.jpg");
    WriteFileBytes(path, SpecimenPhotoJpeg("QZX0012345", 3));

    std::FILE* pipe = ::popen(("zbarimg -q --raw '" + path + "' 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[128] = {};
    // Only the first output line is read; with --raw it is the decoded text and a newline.
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    ::pclose(pipe);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(line), "QZX0012345\n");

    GreyBitmap grey;
    ASSERT_TRUE(LoadGreyJpeg(path, grey).clean());
    NullScanHost host;
    ScanSettings settings;
    settings.Orientation = ScanOrientation::Vertical;
    settings.CodeType = BarcodeType::Code39;
    ScanState state;
    ScanContext context{host, settings, state, GreyImageView{grey.Width, grey.Height, grey.Pixels.data(), grey.Width}};
    EXPECT_EQ(ScanImageForBarcode(context).Text, "QZX0012345");
    // djpeg writes three bytes a pixel for this colour JPEG, while the grey bitmap holds one byte
    // a pixel (its view's stride is its width), so the sizes differ by exactly three times.
    EXPECT_EQ(DjpegPixels(path).size(), 3 * grey.Pixels.size());
}

TEST(CameraFixtures, CameraWritesUnderATemporaryNameFirst) {
    TempDir dir;
    Camera camera(dir.path());
    // viaTemporary with two companions gives five steps: one per companion and three for the
    // photo.
    camera.shoot({"IMG_0001.JPG", UnlabelledPhotoJpeg(1), true, {{"IMG_0001.CR2", "raw"}, {"img_0001.xmp", "<x/>"}}});
    std::vector<std::vector<std::string>> seen;
    while (camera.step()) seen.push_back(ListFolderFiles(dir.path()));
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"IMG_0001.CR2"},
                                                           {"IMG_0001.CR2", "img_0001.xmp"},
                                                           {"IMG_0001.CR2", "IMG_0001.tmp", "img_0001.xmp"},
                                                           {"IMG_0001.CR2", "IMG_0001.tmp", "img_0001.xmp"},
                                                           {"IMG_0001.CR2", "IMG_0001.JPG", "img_0001.xmp"}}));
}
