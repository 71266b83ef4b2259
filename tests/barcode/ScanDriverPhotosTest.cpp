// Whole scans of photos rendered at test time: a zint label on a light 4000 x 3000 page,
// the photo turned by a quarter turn or more, the label slightly skewed.
#include <gtest/gtest.h>

#include <cmath>

#include "ScanDriverTestSupport.h"

namespace {

constexpr int ZintCode39 = 8;
constexpr int ZintCode128 = 20;

struct PhotoCase {
    const char* Name;
    int Symbology;
    const char* Text;
    int Turn;
    double Skew;
    double CentreX, CentreY;  // on the unturned 4000 x 3000 page
    int WideRatio = 2;        // Code 39 wide to narrow
};

void PrintTo(const PhotoCase& c, std::ostream* os) { *os << c.Name; }

LabelPhotoSpec SpecOf(const PhotoCase& c) {
    LabelPhotoSpec spec;
    spec.TurnDegrees = c.Turn;
    spec.SkewDegrees = c.Skew;
    spec.LabelCentreX = c.CentreX;
    spec.LabelCentreY = c.CentreY;
    spec.ModulePixels = c.Symbology == ZintCode39 ? 3 : 4;
    return spec;
}

// Where the label's bars lie across the scan lines of the matching orientation.
void LineRange(const LabelPhotoSpec& spec, double& low, double& high) {
    double centre = spec.LabelCentreY;  // row on the unturned page
    switch (spec.TurnDegrees) {
    case 90: centre = spec.PageHeight - spec.LabelCentreY; break;
    case 180: centre = spec.PageHeight - spec.LabelCentreY; break;
    case 270: centre = spec.LabelCentreY; break;
    default: break;
    }
    // The bars' half length, plus the rise of a skewed label over half its own length.
    const double reach = spec.BarHeightPixels / 2.0 + 400 * std::sin(std::abs(spec.SkewDegrees) * 3.14159265 / 180);
    low = centre - reach;
    high = centre + reach;
}

class PhotoScans : public ::testing::TestWithParam<PhotoCase> {};

TEST_P(PhotoScans, LabelIsReadInTheMatchingOrientationOnItsOwnLines) {
    const PhotoCase& c = GetParam();
    const LabelPhotoSpec spec = SpecOf(c);
    std::vector<bool> modules = ZintModules(c.Symbology, c.Text);
    if (c.Symbology == ZintCode39) modules = WidenCode39(modules, c.WideRatio);
    const LabelPhoto photo = RenderLabelPhoto(modules, spec);
    const bool sideways = c.Turn == 90 || c.Turn == 270;

    ScanSettings settings;
    settings.Orientation = sideways ? ScanOrientation::Vertical : ScanOrientation::Horizontal;
    settings.CodeType = c.Symbology == ZintCode39 ? BarcodeType::Code39 : BarcodeType::Code128;
    ScanState state;
    ScanRunResult run;
    RunScan(run, ViewOf(photo), settings, state);

    EXPECT_EQ(run.Result.Text, c.Text);
    EXPECT_TRUE(state.BarcodeFound);
    EXPECT_EQ(state.ScanVertical, sideways);
    EXPECT_EQ(state.KnownY, state.GlobalY);
    double low = 0, high = 0;
    LineRange(spec, low, high);
    EXPECT_GE(state.GlobalY, low);
    EXPECT_LE(state.GlobalY, high);
    EXPECT_EQ(run.Host.count("log: Found barcode " + std::string(c.Text)), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Turns, PhotoScans,
    ::testing::Values(PhotoCase{"Code128Upright", ZintCode128, "QZX0012345", 0, 0.0, 1200, 800},
                      PhotoCase{"Code128QuarterTurn", ZintCode128, "QZX0470913", 90, 2.5, 2900, 2200},
                      PhotoCase{"Code128UpsideDown", ZintCode128, "QZX0000007", 180, -5.0, 2100, 1500},
                      PhotoCase{"Code128ThreeQuarterTurn", ZintCode128, "QZX0999999", 270, 5.0, 900, 2500},
                      PhotoCase{"Code39Upright", ZintCode39, "QZX0318274", 0, 5.0, 3000, 2300},
                      PhotoCase{"Code39QuarterTurn", ZintCode39, "QZX0550021", 90, -5.0, 1100, 700},
                      PhotoCase{"Code39UpsideDown", ZintCode39, "QZX0123456", 180, 2.0, 2000, 1600},
                      PhotoCase{"Code39ThreeQuarterTurn", ZintCode39, "QZX0864200", 270, 0.0, 3200, 1000},
                      PhotoCase{"Code39WideRatio3Upright", ZintCode39, "QZX0777001", 0, -2.0, 2000, 1500, 3},
                      PhotoCase{"Code39WideRatio3QuarterTurn", ZintCode39, "QZX0777002", 90, 3.0, 2000, 1500, 3}),
    [](const auto& info) { return std::string(info.param.Name); });

// KnownY carried from photo to photo: the next photo's first line lies in the band around it.
TEST(PhotoScans, NextPhotoStartsAtTheLastFind) {
    for (int turn : {0, 90}) {
        SCOPED_TRACE(turn);
        const bool sideways = turn == 90;
        ScanSettings settings;
        settings.Orientation = ScanOrientation::Both;
        ScanState state;  // kept across the photos, as the program keeps it

        PhotoCase c{"first", ZintCode128, "QZX0012345", turn, 1.0, 2500, 1700};
        const LabelPhoto first = RenderLabelPhoto(ZintModules(c.Symbology, c.Text), SpecOf(c));
        ScanRunResult run1;
        RunScan(run1, ViewOf(first), settings, state);
        ASSERT_EQ(run1.Result.Text, "QZX0012345");
        const std::int32_t known = state.KnownY;

        // The next sheet lies a little differently on the copy stand.
        c = PhotoCase{"second", ZintCode128, "QZX0012346", turn, -1.0, 2460, 1650};
        const LabelPhoto second = RenderLabelPhoto(ZintModules(c.Symbology, c.Text), SpecOf(c));
        ScanRunResult run2;
        RunScan(run2, ViewOf(second), settings, state);
        EXPECT_EQ(run2.Result.Text, "QZX0012346");

        // "Both" starts horizontal: the vertical label is found after the fallback, in the
        // sweep of the window around the known column, which ends the scan.
        const auto firstLines = LoggedLines(run2.Host, sideways ? "KnownY GlobalY = " : "Normal GlobalY = ");
        ASSERT_FALSE(firstLines.empty());
        EXPECT_GE(firstLines.front(), known - 100);
        EXPECT_LT(firstLines.front(), known + 100);
        EXPECT_GE(state.KnownY, known - 100);
        EXPECT_LT(state.KnownY, known + 100);
        EXPECT_EQ(run2.Host.count("mark: GP8"), sideways ? 0 : 1);
        EXPECT_LT(run2.Result.LinesRead, run1.Result.LinesRead);
    }
}

}  // namespace
