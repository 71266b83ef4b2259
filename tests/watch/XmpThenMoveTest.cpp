// Renaming writes a photo's XMP and then moves the photo and its sidecar at once: a rewritten
// file gets a new modification time (backup tools compare size and time), and the move that
// follows still takes our own fresh write for a settled file.
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "CompanionFiles.h"
#include "FileSystem.h"
#include "Globals.h"
#include "JpegSegments.h"
#include "MoveFileWithRetry.h"
#include "OutputTestSupport.h"
#include "Paths.h"
#include "RecordingUi.h"
#include "WatchTestSupport.h"
#include "Xmp.h"
#include "XmpLayout.h"
#include "XmpTermReader.h"

namespace {

struct stat StatOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

bool Later(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A watched and a destination folder, the windows' stand-ins set to them, and an empty RenameList.
struct Scene {
    explicit Scene(bool sidecars) {
        RenameList.clear();
        ResetFieldTable();
        output.watched = watch.watched = watched.path();
        watch.destination = destination.path();
        output.sidecar = watch.sidecar = sidecars;
        output.fill(0, "QZX0012345");
    }
    ~Scene() { RenameList.clear(); }
    TempProgramFolder program;
    TempDir watched, destination;
    ScopedRecordingUi ui;
    FakeOutputHost output;
    FakeWatchHost watch;
};

}  // namespace

TEST(XmpThenMove, RewrittenPhotoAndSidecarGetNewTimesAndMoveOnTheFirstTry) {
    const struct {
        const char* label;
        bool photoHasPacket;
        bool padded;
        bool sidecarExists;
    } cases[] = {
        {"new packet, new sidecar", false, false, false},
        {"packet and sidecar updated", true, false, true},
        // The padding takes the change: same size, so only the time can tell a backup tool.
        {"packet changed inside its padding", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s(true);
        auto& [program, watched, destination, ui, output, watch] = s;
        output.fill(2, "Smith & Jones");

        std::string jpeg = MakeJpeg({});
        if (c.photoHasPacket) {
            std::string payload = BuildNewXmpPayload({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"}});
            if (c.padded) payload.insert(payload.rfind("<?xpacket end"), std::string(2000, ' ') + "\n");
            jpeg = InsertSegmentAfterFirst(jpeg, 0xE1, payload);
        }
        const std::string photo = watched.file("IMG_0001.jpg");
        const std::string sidecar = watched.file("IMG_0001.xmp");
        WriteSettledFile(photo, jpeg);
        if (c.sidecarExists)
            WriteSettledFile(sidecar, BuildNewSidecarText({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"}}));

        ASSERT_TRUE(WriteXmp(output, photo));
        ASSERT_NE(ReadFileBytes(photo), jpeg);  // the packet really went in
        const struct stat photoAfter = StatOf(photo);
        EXPECT_TRUE(Later(photoAfter.st_mtim, SettledTime));
        if (c.padded) {
            EXPECT_EQ(static_cast<std::size_t>(photoAfter.st_size), jpeg.size());
        }
        EXPECT_TRUE(Later(StatOf(sidecar).st_mtim, SettledTime));
        EXPECT_FALSE(IsFileBusy(photo));
        EXPECT_FALSE(IsFileBusy(sidecar));

        ui->sleeps.clear();
        EXPECT_TRUE(MoveFileWithRetry(watch, "IMG_0001.jpg", "QZX0012345.jpg"));
        AddRenameRecord(RenameList, {"IMG_0001", "QZX0012345", ""});
        MoveCompanionFiles(watch);

        // One try each: the 10 ms pause before it and no pause after a failure.
        EXPECT_EQ(ui->sleeps, (std::vector<int>{10, 10}));
        for (const std::string& line : LogTexts()) EXPECT_EQ(line.find("Error moving"), std::string::npos) << line;
        EXPECT_EQ(ListFolderFiles(destination.path()), (std::vector<std::string>{"QZX0012345.jpg", "QZX0012345.xmp"}));
        EXPECT_TRUE(ListFolderFiles(watched.path()).empty());
        EXPECT_TRUE(watch.running);
    }
}

// The writer and the companion move agree on which XMP file is the photo's own: with sidecar
// output off both drop only a sidecar of ours. A raw developer's file of the sidecar's name, and
// its sidecar of the raw file, travel with the photo.
TEST(XmpThenMove, WithSidecarsOffOnlyOurOwnSidecarIsDropped) {
    const std::string rawDeveloper =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" crs:Exposure2012=\"+0.50\"/>"
        "</rdf:RDF></x:xmpmeta>";
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "our stale sidecar" : "a raw developer's file of the sidecar's name");
        Scene s(false);
        auto& [program, watched, destination, ui, output, watch] = s;
        const std::string photo = watched.file("IMG_0001.jpg");
        const std::string sidecar = watched.file("IMG_0001.xmp");
        WriteSettledFile(photo, MakeJpeg({}));
        for (const char* name : {"IMG_0001.CR2", "IMG_0001.CR2.xmp", "IMG_0002.xmp"}) WriteSettledFile(watched.file(name), name);
        if (ours) {
            // Written and updated by us while sidecar output was on.
            output.sidecar = true;
            ASSERT_TRUE(WriteXmp(output, photo));
            output.fill(2, "Smith & Jones");
            ASSERT_TRUE(WriteXmp(output, photo));
            ASSERT_EQ(ReadXmpTerm(ReadFileBytes(sidecar), "dwc:recordedBy"), "Smith & Jones");
            output.sidecar = false;
        } else {
            WriteSettledFile(sidecar, rawDeveloper);
        }
        const std::string content = ReadFileBytes(sidecar);

        ASSERT_TRUE(WriteXmp(output, photo));
        std::vector<std::string> left{"IMG_0001.CR2", "IMG_0001.CR2.xmp", "IMG_0001.jpg", "IMG_0002.xmp"};
        if (!ours) left.insert(left.begin() + 3, "IMG_0001.xmp");
        EXPECT_EQ(ListFolderFiles(watched.path()), left);
        // The same file turning up after the write meets the move's rule in the same way.
        WriteSettledFile(sidecar, content);
        EXPECT_TRUE(MoveFileWithRetry(watch, "IMG_0001.jpg", "QZX0012345.jpg"));
        AddRenameRecord(RenameList, {"IMG_0001", "QZX0012345", ""});
        MoveCompanionFiles(watch);

        std::vector<std::string> moved{"QZX0012345.CR2", "QZX0012345.CR2.xmp", "QZX0012345.jpg"};
        if (!ours) moved.push_back("QZX0012345.xmp");
        EXPECT_EQ(ListFolderFiles(destination.path()), moved);
        EXPECT_EQ(ReadFileBytes(destination.file("QZX0012345.CR2.xmp")), "IMG_0001.CR2.xmp");
        if (!ours) {
            EXPECT_EQ(ReadFileBytes(destination.file("QZX0012345.xmp")), rawDeveloper);
        }
        EXPECT_EQ(ListFolderFiles(watched.path()), std::vector<std::string>{"IMG_0002.xmp"});
        EXPECT_EQ(ui->sleeps, std::vector<int>(moved.size(), 10));  // one try for each file moved
        EXPECT_TRUE(watch.running);
    }
}

// With IMG_0001.jpg and img_0001.jpg in one folder, img_0001.xmp and img_0001.CR2 are the second
// photo's: writing and moving the first must neither touch nor take them. Beside IMG_0001.jpg
// alone they are its own, for the writer and for the companion move alike.
TEST(XmpThenMove, AFileOfAnotherLetterCaseBelongsToItsOwnPhotoOnly) {
    const std::string theirSidecar = BuildNewSidecarText({{"dwc:Occurrence", "dwc:catalogNumber", "THEIRS"}});
    const struct {
        const char* label;
        bool rival;
        bool sidecars;
        std::vector<std::string> destination;  // after the first photo
        std::vector<std::string> watched;
    } cases[] = {
        {"rival photo, sidecars on", true, true, {"QZX0012345.jpg", "QZX0012345.xmp"},
         {"img_0001.CR2", "img_0001.jpg", "img_0001.xmp"}},
        {"rival photo, sidecars off", true, false, {"QZX0012345.jpg"}, {"img_0001.CR2", "img_0001.jpg", "img_0001.xmp"}},
        {"no rival, sidecars on", false, true, {"QZX0012345.CR2", "QZX0012345.jpg", "QZX0012345.xmp"}, {}},
        {"no rival, sidecars off", false, false, {"QZX0012345.CR2", "QZX0012345.jpg"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Scene s(c.sidecars);
        auto& [program, watched, destination, ui, output, watch] = s;
        WriteSettledFile(watched.file("IMG_0001.jpg"), MakeJpeg({}));
        if (c.rival) WriteSettledFile(watched.file("img_0001.jpg"), MakeJpeg({.width = 40}));
        WriteSettledFile(watched.file("img_0001.xmp"), theirSidecar);
        WriteSettledFile(watched.file("img_0001.CR2"), "raw");

        ASSERT_TRUE(WriteXmp(output, watched.file("IMG_0001.jpg")));
        if (c.rival) {
            EXPECT_EQ(ReadFileBytes(watched.file("img_0001.xmp")), theirSidecar);
        }
        EXPECT_TRUE(MoveFileWithRetry(watch, "IMG_0001.jpg", "QZX0012345.jpg"));
        AddRenameRecord(RenameList, {"IMG_0001", "QZX0012345", ""});
        MoveCompanionFiles(watch);
        EXPECT_EQ(ListFolderFiles(destination.path()), c.destination);
        EXPECT_EQ(ListFolderFiles(watched.path()), c.watched);
        if (!c.rival && c.sidecars) {
            EXPECT_EQ(ReadXmpTerm(ReadFileBytes(destination.file("QZX0012345.xmp")), "dwc:catalogNumber"), "QZX0012345");
        }
        if (c.rival) {
            // The second photo takes its own files with it.
            EXPECT_EQ(ReadFileBytes(watched.file("img_0001.xmp")), theirSidecar);
            output.fill(0, "QZX0099999");
            ASSERT_TRUE(WriteXmp(output, watched.file("img_0001.jpg")));
            EXPECT_TRUE(MoveFileWithRetry(watch, "img_0001.jpg", "QZX0099999.jpg"));
            AddRenameRecord(RenameList, {"img_0001", "QZX0099999", ""});
            MoveCompanionFiles(watch);
            EXPECT_TRUE(ListFolderFiles(watched.path()).empty());
            EXPECT_EQ(ReadFileBytes(destination.file("QZX0099999.CR2")), "raw");
            if (c.sidecars) {
                EXPECT_EQ(ReadXmpTerm(ReadFileBytes(destination.file("QZX0099999.xmp")), "dwc:catalogNumber"),
                          "QZX0099999");
            }
        }
        EXPECT_TRUE(watch.running);
    }
}
