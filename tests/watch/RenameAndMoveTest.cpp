// One photo's road once its catalog number is known: XMP, new name, move, record, CSV row,
// companions, and what must not happen when the number is refused or the move fails.
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "FakeWatchingHost.h"
#include "FieldTable.h"
#include "FileSystem.h"
#include "Globals.h"
#include "RecordingUi.h"
#include "RenameAndMoveImage.h"
#include "WatchTestSupport.h"
#include "XmpLayout.h"

using Names = std::vector<std::string>;

// Each test gets a fresh program folder, watched and destination folders, a UI recorder, and a
// fake host aimed at the two folders. It also starts with the field table reset and an empty
// global RenameList. The watched folder holds a JPEG and a same-named CR2 companion, and the
// catalog number field is filled.
class RenameAndMove : public ::testing::Test {
protected:
    void SetUp() override {
        ResetFieldTable();
        // RenameList is global, so it is cleared in both SetUp and TearDown. That keeps records
        // out of later tests.
        RenameList.clear();
        WriteSettledFile(watched.file("IMG_0001.jpg"), photo);
        WriteSettledFile(watched.file("IMG_0001.CR2"), "raw");
        // Fills the catalog number field in the host's output, in addition to the number passed to
        // each call.
        host.out.fill(Field::CatalogNumber, "QZX0012345");
    }
    void TearDown() override { RenameList.clear(); }
    // Reads the whole file and looks for the text anywhere in its bytes.
    bool Contains(const std::string& path, const std::string& text) {
        return ReadFileBytes(path).find(text) != std::string::npos;
    }

    TempProgramFolder program;
    TempDir watched, destination;
    ScopedRecordingUi ui;
    // Members are built in declaration order, so watched and destination exist before host takes
    // their paths. Moving host above them would hand it paths of folders that are not built yet.
    FakeWatchingHost host{watched.path(), destination.path()};
    std::string photo = MakeJpeg({});
};

// With the sidecar on and a collector holding "&", the XMP escapes it as &#038; while the CSV
// keeps it raw inside quotes. The photo and its CR2 companion both take the new base name, the
// watched folder is left empty, and RenameList records the old base name without its extension.
TEST_F(RenameAndMove, PhotoGetsItsXmpNewNameRecordCsvRowAndCompanions) {
    host.out.sidecar = true;
    host.out.fill(2, "Smith & Jones");

    EXPECT_EQ(RenameAndMoveImage(host, "IMG_0001.jpg", "QZX0012345", true, RenameList), "QZX0012345.jpg");

    EXPECT_EQ(ListFolderFiles(destination.path()),
              (Names{"Images.csv", "QZX0012345.CR2", "QZX0012345.jpg", "QZX0012345.xmp"}));
    EXPECT_TRUE(ListFolderFiles(watched.path()).empty());
    EXPECT_TRUE(Contains(destination.file("QZX0012345.jpg"), "dwc:catalogNumber=\"QZX0012345\""));
    EXPECT_TRUE(Contains(destination.file("QZX0012345.xmp"), "Smith &#038; Jones"));
    ASSERT_EQ(RenameList.size(), 1u);
    EXPECT_EQ(RenameList[0].BaseName, "IMG_0001");
    EXPECT_EQ(RenameList[0].CatalogNumber, "QZX0012345");
    EXPECT_EQ(RenameList[0].Suffix, "");
    const std::string csv = ReadFileBytes(destination.file("Images.csv"));
    EXPECT_EQ(csv.substr(0, csv.find("\r\n")), "CatalogNumber,OtherCatalogNumbers,Collector,CollectorNumber,"
                                                "CollectionDate,ScientificName,IdentifiedBy,DateIdentified,TypeStatus,"
                                                "Country,StateProvince,County,Locality,AssociatedTaxa,"
                                                "VerbatimCoordinates,DecimalLatitude,DecimalLongitude,"
                                                "MinimumElevationInMeters,Habitat,Substrate,OccurrenceRemarks,"
                                                "VerbatimAttributes,ExsiccataeAbbreviation,ExsiccataeID,"
                                                "ExsiccataeNumber,ProcessingStatus,RecordEnteredBy");
    // The row's start is found at the first line break, so the row is the line directly after the
    // header. Its columns begin with the quoted number, an empty OtherCatalogNumbers, and the
    // collector.
    EXPECT_EQ(csv.find("\r\n\"QZX0012345\",\"\",\"Smith & Jones\",\"\","), csv.find("\r\n"));
    // Success leaves watching on.
    EXPECT_TRUE(host.running);
}

// The fields hold what the last photo's window left; a photo whose window was not shown must
// get the values its own hand-off put in the entry boxes.
TEST_F(RenameAndMove, XmpGetsThisPhotosValuesNotTheLastPhotos) {
    // A photo that already carries a packet is updated from the fields' values.
    WriteSettledFile(watched.file("IMG_0001.jpg"),
                     InsertSegmentAfterFirst(photo, 0xE1, BuildNewXmpPayload({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"}})));
    // FieldTable holds the last photo's values, and host.out.entries holds this photo's. The XMP
    // must take the entries: collector empty and record number 17, not 99.
    FieldTable[2].Value = "Collector of the last photo";
    host.out.entries[2] = "";
    FieldTable[3].Value = "99";
    host.out.entries[3] = "17";

    ASSERT_EQ(RenameAndMoveImage(host, "IMG_0001.jpg", "QZX0012345", true, RenameList), "QZX0012345.jpg");

    const std::string renamed = destination.file("QZX0012345.jpg");
    EXPECT_TRUE(Contains(renamed, "QZX0012345"));
    EXPECT_FALSE(Contains(renamed, "Collector of the last photo"));
    EXPECT_FALSE(Contains(renamed, "dwc:recordedBy"));  // no element for an empty field
    EXPECT_TRUE(Contains(renamed, "dwc:recordNumber=\"17\""));
}

// Two messages are expected, in order. The rename returns an empty name, nothing is recorded, the
// photo and its companion stay where they were, and watching stops.
TEST_F(RenameAndMove, FailedMoveWritesNoCsvRowAndMovesNoCompanion) {
    // A destination that went away (an unplugged drive): every try fails.
    host.destination = host.out.destination = destination.file("unplugged");
    ui->expectMessage("Error moving file IMG_0001.jpg: No such file or directory");
    ui->expectMessage("Error moving " + watched.file("IMG_0001.jpg") + " to " + destination.file("unplugged/QZX0012345.jpg"));

    EXPECT_EQ(RenameAndMoveImage(host, "IMG_0001.jpg", "QZX0012345", true, RenameList), "");

    EXPECT_TRUE(RenameList.empty());
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"IMG_0001.CR2", "IMG_0001.jpg"}));
    EXPECT_FALSE(host.running);
}

// A "/" in the number is refused before anything is written. The photo's unchanged bytes show that
// no XMP was added.
TEST_F(RenameAndMove, RefusedNumberLeavesEverythingAndStopsWatching) {
    ui->expectMessage("Catalog number \"QZX/12\" holds \"/\": IMG_0001.jpg stays in the watched folder");

    EXPECT_EQ(RenameAndMoveImage(host, "IMG_0001.jpg", "QZX/12", true, RenameList), "");

    EXPECT_EQ(ReadFileBytes(watched.file("IMG_0001.jpg")), photo);  // no XMP either
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"IMG_0001.CR2", "IMG_0001.jpg"}));
    EXPECT_TRUE(ListFolderFiles(destination.path()).empty());
    EXPECT_TRUE(RenameList.empty());
    EXPECT_FALSE(host.running);
}

// A row is written only when the caller asks for it and CSV output is on. For example, {true,
// false} leaves no Images.csv.
TEST_F(RenameAndMove, CsvRowOnlyWhenAskedAndCsvOutputIsOn) {
    const struct {
        bool writeRow, csvOn, rowWritten;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.writeRow) + std::to_string(c.csvOn));
        // A new destination per case, so the presence of Images.csv reflects this case alone.
        TempDir dest;
        host.destination = host.out.destination = dest.path();
        host.csv = c.csvOn;
        // The previous case moved the photo away, so it is written again.
        WriteSettledFile(watched.file("IMG_0001.jpg"), photo);
        ASSERT_EQ(RenameAndMoveImage(host, "IMG_0001.jpg", "QZX0012345", c.writeRow, RenameList), "QZX0012345.jpg");
        EXPECT_EQ(Exists(dest.file("Images.csv")), c.rowWritten);
    }
}

// The earlier photo keeps the plain name, so the new one and its companion both get _1 in the
// watched folder. Identical bytes show that no XMP was written, and the destination stays empty.
TEST_F(RenameAndMove, RenameOnlyRenamesInPlaceWithoutXmp) {
    host.mode = WatchMode::RenameOnly;
    host.csv = false;
    WriteSettledFile(watched.file("QZX0012345.jpg"), "an earlier photo of the specimen");

    EXPECT_EQ(RenameAndMoveImage(host, "IMG_0001.jpg", "QZX0012345", true, RenameList), "QZX0012345_1.jpg");

    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"QZX0012345.jpg", "QZX0012345_1.CR2", "QZX0012345_1.jpg"}));
    EXPECT_EQ(ReadFileBytes(watched.file("QZX0012345_1.jpg")), photo);
    EXPECT_TRUE(ListFolderFiles(destination.path()).empty());
}

// The start number is read only with suffix-all, and here it throws after the XMP was written. The
// photo's bytes have changed, but both names stay and nothing is recorded.
TEST_F(RenameAndMove, ErrorOfAServiceEndsTheRenameWithWhatWasDoneKept) {
    host.suffixAll = true;
    host.startFails = true;
    EXPECT_THROW(RenameAndMoveImage(host, "IMG_0001.jpg", "QZX0012345", true, RenameList), std::invalid_argument);
    EXPECT_NE(ReadFileBytes(watched.file("IMG_0001.jpg")), photo);  // its XMP was written
    EXPECT_EQ(ListFolderFiles(watched.path()), (Names{"IMG_0001.CR2", "IMG_0001.jpg"}));
    EXPECT_TRUE(RenameList.empty());
}
