// From the photo file to the start of its scan, against the bare grey decode.
//
//   photo_load [--rounds N] photo.jpg...   ratio: LoadPhoto (tries, both bitmaps) plus drawing
//                                           into the data-entry window's view, over LoadGreyJpeg
//   photo_load --peak photo.jpg            one load; peak memory before and after it
//   photo_load --make-24mp SRC.jpg OUT.jpg  a 4000 x 6000 colour photo made from SRC, for --peak
//   photo_load --make-35mp SRC.jpg OUT.jpg  a 7000 x 5000 one as an editor exports it: progressive,
//                                           4:4:4, quality 92 (210 MB of coefficients to decode)
//
// The windows are built offscreen on a temporary program folder; each photo is loaded from its
// own folder as the watched folder. One line per photo with the medians, then the median ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include <jpeglib.h>
#include <sys/resource.h>
#include <QApplication>
#include "BenchTiming.h"
#include "EmptyDatabase.h"
#include "FolderList.h"
#include "Globals.h"
#include "GreyJpegLoader.h"
#include "ProcessPhoto.h"
#include "Renamer.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "photo_load: %s\n", what.c_str());
    std::exit(1);
}



long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The program's windows on a throw-away program folder.
fs::path StartWindows()
{
    char pattern[] = "/tmp/quenwick-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Fail("cannot create a temporary folder");
    std::string error;
    if (CreateEmptyDatabase((fs::path(pattern) / "Quenwick.db").string(), error) != EmptyDatabaseResult::Created)
        Fail(error);
    new TForm1(std::string(pattern) + "/");
    new TPhotoForm(Form1);
    return pattern;
}

// Loads as a watching pass does, up to the scan's first step: the photo in the view.
bool LoadToScanStart(const fs::path& photo)
{
    Form1->SourceDirCombo->setDirectory(QString::fromStdString(fs::absolute(photo).parent_path().string()));
    if (LoadPhoto(ProgramPhotoHost(), photo.filename().string()) != PhotoOutcome::Loaded) return false;
    DrawIntoImage1(ViewOf(ScanBitmap));
    return true;
}

int Compare(const std::vector<std::string>& photos, int rounds)
{
    const fs::path folder = StartWindows();
    std::vector<double> ratios;
    // The peer decodes into one picture kept from photo to photo, as the program does: fresh
    // memory for every decode would add its page faults to the peer's time alone.
    GreyBitmap grey;
    for (const std::string& file : photos) {
        std::vector<double> ours, bare;
        if (!LoadToScanStart(file)) Fail(file + " did not load");  // the file into the page cache first
        if (!LoadGreyJpeg(file, grey).clean()) Fail("cannot decode " + file);
        for (int round = 0; round < rounds; ++round) {
            auto start = std::chrono::steady_clock::now();
            const GreyJpegReport report = LoadGreyJpeg(file, grey);
            bare.push_back(MsSince(start));
            if (!report.clean()) Fail(file + ": " + report.Message);
            start = std::chrono::steady_clock::now();
            if (!LoadToScanStart(file)) Fail(file + " did not load");
            ours.push_back(MsSince(start));
        }
        const double o = Median(ours), b = Median(bare);
        ratios.push_back(o / b);
        std::printf("%s\t%dx%d\tto scan start %.1f ms\tbare decode %.1f ms\tratio %.3f\n", file.c_str(),
                    ScanBitmap.Width, ScanBitmap.Height, o, b, o / b);
        std::fflush(stdout);
    }
    std::printf("summary: %zu photos, %d rounds each, median ratio to scan start / bare decode %.3f\n",
                photos.size(), rounds, Median(ratios));
    fs::remove_all(folder);
    return 0;
}

int Peak(const std::string& file)
{
    const fs::path folder = StartWindows();
    const long before = PeakKb();
    if (!LoadToScanStart(file)) Fail(file + " did not load");
    const long after = PeakKb();
    std::printf("%s\t%dx%d\tpeak before %ld KB\tpeak after %ld KB\tgrowth %.1f MB\ttwo grey bitmaps %.1f MB\n",
                file.c_str(), ScanBitmap.Width, ScanBitmap.Height, before, after, (after - before) / 1024.0,
                2.0 * ScanBitmap.Width * ScanBitmap.Height / (1024.0 * 1024.0));
    fs::remove_all(folder);
    return 0;
}

// The source's grey picture enlarged (nearest) and written in three components: as a camera would
// (4000 x 6000, 4:2:0, baseline) or as an editor exports (7000 x 5000, 4:4:4, progressive).
int MakePhoto(const std::string& source, const std::string& target, bool editors)
{
    GreyBitmap grey;
    if (!LoadGreyJpeg(source, grey).clean()) Fail("cannot decode " + source);
    const int width = editors ? 7000 : 4000, height = editors ? 5000 : 6000;
    std::FILE* out = std::fopen(target.c_str(), "wb");
    if (!out) Fail("cannot write " + target);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, editors ? 92 : 90, TRUE);
    if (editors) {
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(width * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const std::uint8_t* source_row = grey.row(static_cast<int>(std::int64_t{cinfo.next_scanline} * grey.Height / height));
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = source_row[std::int64_t{x} * grey.Width / width];
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
    std::printf("wrote %s (%dx%d)\n", target.c_str(), width, height);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "--make-24mp") return MakePhoto(args[1], args[2], false);
    if (args.size() == 3 && args[0] == "--make-35mp") return MakePhoto(args[1], args[2], true);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int status = 0;
    if (args.size() == 2 && args[0] == "--peak") {
        status = Peak(args[1]);
    } else {
        int rounds = 5;
        if (args.size() >= 2 && args[0] == "--rounds") {
            rounds = std::max(1, std::atoi(args[1].c_str()));
            args.erase(args.begin(), args.begin() + 2);
        }
        if (args.empty()) Fail("usage: photo_load [--rounds N] photo.jpg... | --peak photo.jpg | --make-24mp SRC OUT | --make-35mp SRC OUT");
        status = Compare(args, rounds);
    }
    std::fflush(stdout);
    std::_Exit(status);  // the windows need no orderly end
}
