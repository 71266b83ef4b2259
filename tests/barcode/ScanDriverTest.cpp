// The scan driver: the line list, the lines read, the ways a scan ends and its log, and
// pictures of awkward sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "ScanDriverTestSupport.h"

namespace {

std::vector<std::int32_t> Series(std::int32_t first, std::int32_t last, std::int32_t step) {
    std::vector<std::int32_t> v;
    for (std::int32_t x = first; x <= last; x += step) v.push_back(x);
    return v;
}

std::vector<std::int32_t> Join(std::initializer_list<std::vector<std::int32_t>> parts) {
    std::vector<std::int32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// 3000 rows, 4000 columns: step 50, three series, the last ten entries never read.
TEST(ScanLineList, ThreeThousandRowPhotoListsAndReadsTheCoarseSeriesFirst) {
    const auto expectedList = Join({Series(0, 3000, 50), Series(16, 2966, 50), Series(33, 2983, 50)});
    EXPECT_EQ(expectedList.size(), 181u);
    EXPECT_EQ(ListScanLines(3000, 3000, 0), expectedList);

    const LabelPhoto blank = BlankPhoto(4000, 3000);
    ScanSettings settings;
    settings.Orientation = ScanOrientation::Horizontal;
    ScanState state;
    ScanRunResult run;
    RunScan(run, ViewOf(blank), settings, state);
    const auto expectedRead = Join({Series(50, 3000, 50), Series(16, 2966, 50), Series(33, 2483, 50)});
    EXPECT_EQ(LoggedLines(run.Host, "Normal GlobalY = "), expectedRead);
    EXPECT_EQ(run.Result.LinesRead, static_cast<std::int32_t>(expectedRead.size()));
    // Row 3000 lies outside the picture: read as nothing, never decoded.
    EXPECT_EQ(run.Host.count("mark: FMR-0"), run.Result.LinesRead - 1);
    EXPECT_TRUE(run.Result.HandOff);
    EXPECT_EQ(run.Result.Text, "");
}

TEST(ScanLineList, KnownLineBandComesFirstAndItsSecondEntryIsReadFirst) {
    const auto band = Series(1400, 1592, 16);
    const auto list = ListScanLines(3000, 3000, 1500);
    ASSERT_GT(list.size(), band.size());
    EXPECT_TRUE(std::equal(band.begin(), band.end(), list.begin()));
    EXPECT_EQ(list[band.size()], 0);  // then the whole series as without a known line
    EXPECT_EQ(list.size(), band.size() + 181);

    const LabelPhoto blank = BlankPhoto(4000, 3000);
    ScanSettings settings;
    settings.Orientation = ScanOrientation::Horizontal;
    ScanState state;
    state.KnownY = 1500;
    ScanRunResult run;
    RunScan(run, ViewOf(blank), settings, state);
    const auto read = LoggedLines(run.Host, "Normal GlobalY = ");
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read.front(), 1416);
    EXPECT_EQ(state.KnownY, 1500);  // nothing found: kept for the next photo
}

TEST(ScanLineList, BandIsCutAtZeroAndBeforeTheLastLine) {
    const std::int32_t step = 3000 / 60;
    // Near the start: from 0. Near the end: stops before extent - 1 (2999).
    const auto low = ListScanLines(3000, 3000, 40);
    EXPECT_EQ(std::vector<std::int32_t>(low.begin(), low.begin() + 9), Series(0, 128, step / 3));
    EXPECT_EQ(low[9], 0);
    const auto high = ListScanLines(3000, 3000, 2950);
    EXPECT_EQ(std::vector<std::int32_t>(high.begin(), high.begin() + 10), Series(2850, 2998, step / 3));
    EXPECT_EQ(high[10], 0);
}

// Photos too low for a step of one sixtieth of their height still get a finite list.
TEST(ScanLineList, LowPhotosListEveryLine) {
    for (std::int32_t height : {1, 2, 59, 60, 179}) {
        SCOPED_TRACE(height);
        const auto list = ListScanLines(height, height, 0);
        const std::int32_t step = std::max(height / 60, 1);
        EXPECT_EQ(list, Join({Series(0, height, step), Series(step / 3, height, step),
                              Series((2 * step) / 3, height, step)}));
        const auto withBand = ListScanLines(height, height, 150);
        EXPECT_GE(withBand.size(), list.size());
    }
}

// ---- the ways a scan ends ----

LabelPhoto Code128Photo(int turn, double centreX, double centreY, const std::string& text = "QZX0012345") {
    LabelPhotoSpec spec;
    spec.PageWidth = 1600;
    spec.PageHeight = 1200;
    spec.TurnDegrees = turn;
    spec.LabelCentreX = centreX;
    spec.LabelCentreY = centreY;
    spec.ModulePixels = 3;
    spec.BarHeightPixels = 200;
    return RenderLabelPhoto(ZintModules(20, text), spec);
}

struct EndingCase {
    const char* Name;
    ScanOrientation Orientation;
    int Turn;              // -1: no label at all
    std::int32_t KnownY;
    int RunBudget;         // answers of the run flag before it says stop; -1 never stops
    std::vector<std::string> Outline;
    bool Found;
    int Prescans;          // each pumps messages every ten rows
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.Name; }

class ScanEndings : public ::testing::TestWithParam<EndingCase> {};

TEST_P(ScanEndings, LogOutlineAndHandOff) {
    const EndingCase& c = GetParam();
    // Label at column 600 of the turned photo (rows 300..900 hold its bars' length).
    const LabelPhoto photo = c.Turn < 0 ? BlankPhoto(1600, 1200) : Code128Photo(c.Turn, 800, 600);
    ScanSettings settings;
    settings.Orientation = c.Orientation;
    ScanState state;
    state.KnownY = c.KnownY;
    ScanRunResult run;
    run.Host.runBudget = c.RunBudget;
    RunScan(run, ViewOf(photo), settings, state);

    EXPECT_EQ(ScanOutline(run.Host), c.Outline);
    // A stop hands nothing on.
    EXPECT_EQ(run.Result.HandOff, c.RunBudget < 0);
    EXPECT_EQ(run.Result.Stopped, c.RunBudget >= 0);
    EXPECT_EQ(run.Result.Text, c.Found ? "QZX0012345" : "");
    EXPECT_EQ(state.BarcodeFound, c.Found);
    if (c.Found) {
        EXPECT_EQ(state.KnownY, state.GlobalY);
        EXPECT_EQ(run.Host.count("line: 255 " + std::to_string(state.GlobalY) + " " +
                                 std::to_string(state.FoundRegionStart) + " " + std::to_string(state.FoundRegionEnd) +
                                 (state.ScanVertical ? " vertical" : " horizontal")),
                  1);
    }
    // Messages are pumped once per line read and every ten rows of each prescan.
    EXPECT_EQ(run.Host.pumps, run.Result.LinesRead + c.Prescans * ((photo.Height + 9) / 10));
}

const std::string kFound = "log: Found barcode QZX0012345";

INSTANTIATE_TEST_SUITE_P(
    Endings, ScanEndings,
    ::testing::Values(
        EndingCase{"HorizontalFind", ScanOrientation::Horizontal, 0, 0, -1,
                   {"mark: GP1", "photo: 1600x1200", "sleep: 100", "log: Scanning horizontal", "close",
                    "sweep: Normal GlobalY = ", kFound, "mark: GP8"},
                   true, 0},
        EndingCase{"HorizontalNothing", ScanOrientation::Horizontal, -1, 0, -1,
                   {"mark: GP1", "photo: 1600x1200", "sleep: 100", "log: Scanning horizontal", "close",
                    "sweep: Normal GlobalY = ", "mark: GP8"},
                   false, 0},
        EndingCase{"StoppedBeforeTheFirstLine", ScanOrientation::Horizontal, 0, 0, 0,
                   {"mark: GP1", "photo: 1600x1200", "sleep: 100", "log: Scanning horizontal", "close",
                    "sweep: Normal GlobalY = "},
                   false, 0},
        // A find in the sweep of the known line's window ends the scan at once.
        EndingCase{"VerticalFindNearKnownLine", ScanOrientation::Vertical, 90, 620, -1,
                   {"mark: GP1", "photo: 1200x1600", "sleep: 100", "log: Scanning vertical", "close",
                    "log: Prescanning", "sweep: KnownY GlobalY = ", kFound},
                   true, 1},
        // Known line far from the label: the window's sweep reads only zeros, the full one finds it.
        EndingCase{"VerticalFindAfterKnownLineWindow", ScanOrientation::Vertical, 90, 150, -1,
                   {"mark: GP1", "photo: 1200x1600", "sleep: 100", "log: Scanning vertical", "close",
                    "log: Prescanning", "sweep: KnownY GlobalY = ", "sweep: Normal GlobalY = ", kFound,
                    "mark: GP8"},
                   true, 2},
        EndingCase{"BothFallsBackToVertical", ScanOrientation::Both, 90, 0, -1,
                   {"mark: GP1", "photo: 1200x1600", "sleep: 100", "wait: Scanning for horizontal barcode...|",
                    "log: Scanning horizontal first...", "close", "sweep: Normal GlobalY = ",
                    "log: Not found horizontal.  Scanning vertical.", "wait: Scanning for vertical barcode...|",
                    "log: Prescanning", "sweep: Normal GlobalY = ", kFound, "mark: GP8"},
                   true, 1},
        EndingCase{"BothFindsHorizontal", ScanOrientation::Both, 180, 0, -1,
                   {"mark: GP1", "photo: 1600x1200", "sleep: 100", "wait: Scanning for horizontal barcode...|",
                    "log: Scanning horizontal first...", "close", "sweep: Normal GlobalY = ", kFound,
                    "mark: GP8"},
                   true, 0},
        // A stop during the horizontal pass ends the scan: no fallback, nothing logged as not found.
        EndingCase{"BothStopped", ScanOrientation::Both, 90, 0, 0,
                   {"mark: GP1", "photo: 1200x1600", "sleep: 100", "wait: Scanning for horizontal barcode...|",
                    "log: Scanning horizontal first...", "close", "sweep: Normal GlobalY = "},
                   false, 0},
        // A stop in the known line's sweep ends the scan before the full prescan.
        EndingCase{"VerticalStoppedNearKnownLine", ScanOrientation::Vertical, 90, 150, 0,
                   {"mark: GP1", "photo: 1200x1600", "sleep: 100", "log: Scanning vertical", "close",
                    "log: Prescanning", "sweep: KnownY GlobalY = "},
                   false, 1}),
    [](const auto& info) { return std::string(info.param.Name); });

// The first vertical prescan keeps only columns strictly inside KnownY +- LastYWindow. The
// label here is a thin strip over column 1386 (66 x 21) alone of the listed columns; the
// band's 1400 is the list's first entry, which is never read.
TEST(ScanEndings, KnownLineWindowBoundsAreStrict) {
    LabelPhotoSpec spec;  // turned: 3000 wide, 4000 high, columns 66 apart
    spec.TurnDegrees = 90;
    spec.LabelCentreX = 2000;
    spec.LabelCentreY = 3000 - 1386;
    spec.ModulePixels = 4;
    spec.BarHeightPixels = 10;
    const LabelPhoto photo = RenderLabelPhoto(ZintModules(20, "QZX0012345"), spec);
    struct Case { std::int32_t LastYWindow; bool FoundInWindowSweep; };
    for (const Case& c : {Case{114, false}, Case{115, true}}) {
        SCOPED_TRACE(c.LastYWindow);
        ScanSettings settings;
        settings.Orientation = ScanOrientation::Vertical;
        settings.LastYWindow = c.LastYWindow;
        ScanState state;
        state.KnownY = 1500;
        ScanRunResult run;
        RunScan(run, ViewOf(photo), settings, state);
        EXPECT_EQ(run.Result.Text, "QZX0012345");
        EXPECT_EQ(state.KnownY, 1386);
        EXPECT_EQ(run.Host.count("mark: GP8"), c.FoundInWindowSweep ? 0 : 1);
    }
}

// LastYWindow comes from the settings file as written: a window as wide as an int keeps every
// listed column and finds the label in the first sweep; zero or negative keeps none and the
// full prescan finds it. Either way the store holds no column the list does not name.
TEST(ScanEndings, KnownLineWindowOfAnySizeFromTheSettings) {
    const LabelPhoto photo = Code128Photo(90, 800, 600);  // 1200 wide, label near column 600
    const auto listed = ListScanLines(photo.Width, photo.Height, 620);
    std::vector<std::int32_t> inside;
    for (std::int32_t c : listed)
        if (c >= 0 && c < photo.Width && std::find(inside.begin(), inside.end(), c) == inside.end()) inside.push_back(c);
    struct Case { std::int32_t LastYWindow; bool FoundInWindowSweep; };
    const Case cases[] = {{std::numeric_limits<std::int32_t>::max(), true},
                          {std::numeric_limits<std::int32_t>::min(), false},
                          {-100, false},
                          {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.LastYWindow);
        ScanSettings settings;
        settings.Orientation = ScanOrientation::Vertical;
        settings.LastYWindow = c.LastYWindow;
        ScanState state;
        state.KnownY = 620;
        ScanRunResult run;
        RunScan(run, ViewOf(photo), settings, state);
        EXPECT_EQ(run.Result.Text, "QZX0012345");
        EXPECT_EQ(run.Host.count("mark: GP8"), c.FoundInWindowSweep ? 0 : 1);
        EXPECT_EQ(state.PrescanRows.columnCount(), inside.size());
    }
}

TEST(ScanEndings, StopLogsTheLineButReadsNothing) {
    const LabelPhoto photo = Code128Photo(0, 800, 600);
    ScanSettings settings;
    ScanState state;
    ScanRunResult run;
    run.Host.runBudget = 3;
    RunScan(run, ViewOf(photo), settings, state);
    EXPECT_TRUE(run.Result.Stopped);
    EXPECT_FALSE(run.Result.HandOff);
    EXPECT_EQ(run.Result.LinesRead, 3);
    EXPECT_EQ(LoggedLines(run.Host, "Normal GlobalY = ").size(), 4u);
}

TEST(ScanEndings, TinyPhotosAreNeitherScannedNorHandedOn) {
    for (auto [width, height] : {std::pair{100, 100}, {1, 1}, {100, 1}, {1, 100}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const LabelPhoto photo = BlankPhoto(width, height);
        for (ScanOrientation orientation : {ScanOrientation::Horizontal, ScanOrientation::NoScan}) {
            ScanSettings settings;
            settings.Orientation = orientation;
            ScanState state;
            ScanRunResult run;
            RunScan(run, ViewOf(photo), settings, state);
            EXPECT_EQ(run.Host.events, std::vector<std::string>{"mark: GP1"});
            EXPECT_FALSE(run.Result.HandOff);
        }
    }
    // One pixel more either way is scanned.
    for (auto [width, height] : {std::pair{101, 100}, {100, 101}}) {
        const LabelPhoto photo = BlankPhoto(width, height);
        ScanSettings settings;
        ScanState state;
        ScanRunResult run;
        RunScan(run, ViewOf(photo), settings, state);
        EXPECT_TRUE(run.Result.HandOff);
        EXPECT_EQ(run.Host.count("mark: GP8"), 1);
    }
}

TEST(ScanEndings, NoScanShowsThePhotoAndHandsOnNothing) {
    const LabelPhoto photo = Code128Photo(0, 800, 600);
    ScanSettings settings;
    settings.Orientation = ScanOrientation::NoScan;
    ScanState state;
    state.KnownY = 700;
    ScanRunResult run;
    RunScan(run, ViewOf(photo), settings, state);
    EXPECT_EQ(run.Host.events, (std::vector<std::string>{"mark: GP1", "photo: 1600x1200"}));
    EXPECT_TRUE(run.Result.HandOff);
    EXPECT_EQ(run.Result.Text, "");
    EXPECT_EQ(state.KnownY, 700);
}

// A photo that failed to load must not be reported with anything left from the last one.
TEST(ScanEndings, NoPictureShowsTheErrorAndHandsOnTheEmptyText) {
    const LabelPhoto photo = Code128Photo(0, 800, 600);
    ScanSettings settings;
    ScanState state;
    ScanRunResult first;
    RunScan(first, ViewOf(photo), settings, state);
    ASSERT_EQ(first.Result.Text, "QZX0012345");

    for (const GreyImageView& missing : {GreyImageView{}, GreyImageView{1600, 0, photo.Pixels.data(), 1600}}) {
        ScanRunResult run;
        RunScan(run, missing, settings, state);
        EXPECT_EQ(run.Host.events, (std::vector<std::string>{"mark: GP1", "message: Error setting up bitmap..."}));
        EXPECT_TRUE(run.Result.HandOff);
        EXPECT_EQ(run.Result.Text, "");
    }
}

// Nothing chosen in the orientation group: the last scan's orientation holds, without a log line.
TEST(ScanEndings, UnchosenOrientationKeepsTheLastPassDirection) {
    const LabelPhoto photo = Code128Photo(90, 800, 600);
    ScanSettings settings;
    settings.Orientation = static_cast<ScanOrientation>(-1);
    for (bool vertical : {false, true}) {
        ScanState state;
        state.ScanVertical = vertical;
        ScanRunResult run;
        RunScan(run, ViewOf(photo), settings, state);
        EXPECT_EQ(run.Host.count("log: Prescanning"), vertical ? 1 : 0);
        EXPECT_EQ(run.Host.count("log: Scanning vertical") + run.Host.count("log: Scanning horizontal"), 0);
        EXPECT_EQ(run.Result.Text, vertical ? "QZX0012345" : "");
        EXPECT_EQ(state.ScanVertical, vertical);
    }
}

// A narrow photo in a vertical pass lists few columns: one line per sweep at most.
TEST(ScanEndings, ShortListsReadOnlyTheirSecondEntry) {
    struct Case { int Width, Height; std::vector<std::int32_t> Read; };
    const Case cases[] = {
        {101, 3000, {50}},  // columns 0, 50, 100, 16, 66, 33, 83
        {1, 3000, {}},      // column 0 only: nothing to read
        {20, 3000, {16}},   // columns 0, 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Width);
        const LabelPhoto photo = BlankPhoto(c.Width, c.Height);
        ScanSettings settings;
        settings.Orientation = ScanOrientation::Vertical;
        ScanState state;
        ScanRunResult run;
        RunScan(run, ViewOf(photo), settings, state);
        EXPECT_EQ(LoggedLines(run.Host, "Normal GlobalY = "), c.Read);
        EXPECT_EQ(run.Result.LinesRead, static_cast<std::int32_t>(c.Read.size()));
        EXPECT_EQ(run.Host.count("mark: GP8"), 1);
    }
}

// ---- awkward sizes: every scan ends, reads only inside the picture (run under ASan) ----

struct SizeCase {
    const char* Name;
    ScanOrientation Orientation;
    std::int32_t KnownY;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.Name; }

class ScanSizes : public ::testing::TestWithParam<SizeCase> {};

// Lines a sweep of this list reads: position 1 up to the last eleven, at least position 1.
std::int32_t LinesPerSweep(std::size_t listLength) {
    if (listLength <= 1) return 0;
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(listLength) - 11);
}

TEST_P(ScanSizes, EveryScanEndsAndReadsTheListedLines) {
    const SizeCase& c = GetParam();
    const int sides[] = {1, 2, 59, 60, 100, 101, 179, 180, 400};
    for (int width : sides) {
        for (int height : sides) {
            SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
            // Stripes both ways: every line has contrast, so the decoders run too.
            LabelPhoto photo = BlankPhoto(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    photo.Pixels[static_cast<std::size_t>(y) * width + x] = ((x / 3 + y / 5) % 2) ? 230 : 25;
            ScanSettings settings;
            settings.Orientation = c.Orientation;
            ScanState state;
            state.KnownY = c.KnownY;
            ScanRunResult run;
            RunScan(run, ViewOf(photo), settings, state);

            const bool tiny = width <= 100 && height <= 100;
            EXPECT_EQ(run.Result.HandOff, !tiny);
            if (tiny) continue;
            EXPECT_EQ(run.Result.Text, "");
            std::int32_t expected = 0;
            if (c.Orientation != ScanOrientation::Vertical)
                expected += LinesPerSweep(ListScanLines(height, height, c.KnownY).size());
            if (c.Orientation != ScanOrientation::Horizontal)
                expected += LinesPerSweep(ListScanLines(width, height, c.KnownY).size()) * (c.KnownY != 0 ? 2 : 1);
            EXPECT_EQ(run.Result.LinesRead, expected);
            EXPECT_EQ(run.Host.count("mark: GP8"), 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ScanSizes,
                         ::testing::Values(SizeCase{"Horizontal", ScanOrientation::Horizontal, 0},
                                           SizeCase{"HorizontalKnownLine", ScanOrientation::Horizontal, 150},
                                           SizeCase{"Vertical", ScanOrientation::Vertical, 0},
                                           SizeCase{"VerticalKnownLine", ScanOrientation::Vertical, 150},
                                           SizeCase{"Both", ScanOrientation::Both, 0},
                                           SizeCase{"BothKnownLine", ScanOrientation::Both, 150}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
