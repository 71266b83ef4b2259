// Which XMP file named like a photo's sidecar this program may clear away: only one it wrote.
// Every foreign text below differs from one of ours by a single edit, so each part of the test
// is needed to tell them apart.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "FieldTable.h"
#include "Globals.h"
#include "OurSidecar.h"
#include "OutputTestSupport.h"
#include "TempDir.h"
#include "XmpLayout.h"
#include "XmpUpdate.h"

namespace {

// Three properties in two groups, one value needing escaping, as our writer lays them out.
const std::string Ours = BuildNewSidecarText({{"dwc:Occurrence", "dwc:catalogNumber", "QZX0000001"},
                                              {"dwc:Occurrence", "dwc:recordedBy", "Smith & Jones"},
                                              {"Verdalis:Specimen", "Verdalis:processingStatus", "done"}});

// What a raw developer writes for IMG_0001.CR2 as IMG_0001.xmp.
const std::string RawDeveloperSidecar =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000 1.000000, 0000/00/00-00:00:00\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\" xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\""
    " crs:Exposure2012=\"+0.50\"/>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// Ours with the first `from` replaced by `to`.
std::string Edited(const std::string& from, const std::string& to, const std::string& text = Ours) {
    // A missing `from` fails the test and returns the text unchanged, so the case cannot pass by
    // accident.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return text;
    return text.substr(0, at) + to + text.substr(at + from.size());
}

const std::string EndOfDescription = "</rdf:Description>";

class OurSidecar : public ::testing::Test {
protected:
    void SetUp() override { ResetFieldTable(); }
};

}  // namespace

TEST_F(OurSidecar, OnlyTheFormOurWriterAndUpdaterLeaveIsOurs) {
    std::vector<XmpProperty> everyField;
    // Every field gets a value with each XML special character, CR LF and non-ASCII bytes.
    for (const FieldRecord& r : FieldTable) everyField.push_back({r.Group, r.Term, "a & <b> \"c\" '\r\n\xC3\xA9"});
    // Changes one value, adds a term to an existing group and adds a new group.
    const XmpEditResult updated = UpdateXmpText(
        Ours, {{"dwc:Occurrence", "dwc:catalogNumber", "QZX0000002"}, {"dwc:Occurrence", "dwc:recordNumber", "77"},
               {"dwc:Taxon", "dwc:scientificName", "Usnea florida"}});
    ASSERT_TRUE(updated.ok);
    ASSERT_NE(updated.bytes.find("dwc:recordNumber=\"77\""), std::string::npos);
    ASSERT_NE(updated.bytes.find("<dwc:Taxon"), std::string::npos);
    const std::string crs = "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"";

    // Every case marked false differs from a true one by one edit.
    const struct {
        const char* label;
        std::string text;
        bool ours;
    } cases[] = {
        {"written by us", Ours, true},
        {"written by us without any value", BuildNewSidecarText({}), true},
        {"every field, values that need escaping", BuildNewSidecarText(everyField), true},
        {"updated by us: a value changed, a term and a group added", updated.bytes, true},
        {"a raw developer's", RawDeveloperSidecar, false},
        {"another toolkit in x:xmpmeta", Edited("5.4-c002", "5.6-c140"), false},
        {"a comment before the Description", Edited("<rdf:Description", "<!-- x --><rdf:Description"), false},
        {"no Description", SidecarOpening() + "</rdf:RDF>\r\n</x:xmpmeta>\r\n<?xpacket end=\"w\"?>", false},
        {"a raw developer's setting on our Description",
         Edited("xmlns:dc=\"image/jpeg\"", "xmlns:dc=\"image/jpeg\" " + crs + " crs:Exposure2012=\"+0.50\""), false},
        {"our Description without its dc declaration", Edited(" xmlns:dc=\"image/jpeg\"", ""), false},
        {"dc bound to another namespace",
         Edited("xmlns:dc=\"image/jpeg\"", "xmlns:dc=\"http://purl.org/dc/elements/1.1/\""), false},
        {"the Description names a resource", Edited("rdf:about = \"\"", "rdf:about = \"uuid:1\""), false},
        {"an element of another program", Edited(EndOfDescription, "<crs:Look " + crs + " crs:Name=\"x\"/>\r\n" + EndOfDescription), false},
        {"another program's attribute on our element",
         Edited("<Verdalis:Specimen", "<Verdalis:Specimen " + crs + " crs:Exposure2012=\"+0.50\""), false},
        {"a term in another group's element",
         Edited(EndOfDescription, "<dwc:Event dwc:catalogNumber=\"x\"/>\r\n" + EndOfDescription), false},
        {"an element of ours without a term", Edited(EndOfDescription, "<dwc:Taxon/>\r\n" + EndOfDescription), false},
        {"an element of ours holding text",
         Edited(EndOfDescription, "<dwc:Taxon dwc:scientificName=\"x\">Usnea</dwc:Taxon>\r\n" + EndOfDescription), false},
        {"an element of ours holding an element",
         Edited(EndOfDescription, "<dwc:Taxon dwc:scientificName=\"x\"><dwc:Taxon dwc:scientificName=\"y\"/></dwc:Taxon>\r\n" +
                                      EndOfDescription),
         false},
        {"a comment between our elements", Edited("<Verdalis:Specimen", "<!-- x -->\r\n<Verdalis:Specimen"), false},
        {"text at the end of the Description", Edited(EndOfDescription, "x" + EndOfDescription), false},
        {"a second Description", Edited("</rdf:RDF>", "<rdf:Description rdf:about=\"\"/>\r\n</rdf:RDF>"), false},
        {"anything after the trailer", Ours + "\r\n", false},
        {"cut short", Ours.substr(0, Ours.size() - 1), false},
    };
    // The label tells which case failed.
    for (const auto& c : cases) EXPECT_EQ(IsOurSidecarText(c.text), c.ours) << c.label;
}

TEST_F(OurSidecar, DeletesOnlyTheVeryFileFoundOurs) {
    TempProgramFolder program;
    TempDir folder;
    const std::string path = folder.file("IMG_0001.xmp");

    WriteFileBytes(path, Ours);
    // Our own file is deleted and no longer exists.
    EXPECT_TRUE(DeleteIfOurSidecar(path));
    EXPECT_NE(::access(path.c_str(), F_OK), 0);

    WriteFileBytes(path, RawDeveloperSidecar);
    EXPECT_FALSE(DeleteIfOurSidecar(path));
    EXPECT_EQ(ReadFileBytes(path), RawDeveloperSidecar);

    // Of our form, but larger than any sidecar of ours.
    const std::string large = BuildNewSidecarText({{"dwc:dctermsLocation", "dwc:locality", std::string(OurSidecarMaxBytes, 'L')}});
    ASSERT_TRUE(IsOurSidecarText(large));
    WriteFileBytes(path, large);
    EXPECT_FALSE(DeleteIfOurSidecar(path));
    // The file is left at its full size.
    EXPECT_EQ(ReadFileBytes(path).size(), large.size());

    // A raw developer saves its file over ours between our read and the delete.
    WriteFileBytes(path, Ours);
    // The hook runs between the read and the delete; rename puts a different file at the same
    // path.
    OurSidecarTestHooks::BeforeDelete([&] {
        WriteFileBytes(folder.file(".save"), RawDeveloperSidecar);
        ASSERT_EQ(std::rename(folder.file(".save").c_str(), path.c_str()), 0);
    });
    EXPECT_FALSE(DeleteIfOurSidecar(path));
    // Clears the hook so later calls delete directly.
    OurSidecarTestHooks::BeforeDelete({});
    EXPECT_EQ(ReadFileBytes(path), RawDeveloperSidecar);

    // Neither a folder nor a FIFO nor a missing file is taken for ours, and a FIFO does not block.
    const std::string sub = folder.file("IMG_0002.xmp");
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    // A folder with a sidecar's name is not ours.
    EXPECT_FALSE(DeleteIfOurSidecar(sub));
    const std::string fifo = folder.file("IMG_0003.xmp");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(10);  // a blocked open ends the test program
    EXPECT_FALSE(DeleteIfOurSidecar(fifo));
    ::alarm(0);
    // The FIFO still exists.
    EXPECT_EQ(::access(fifo.c_str(), F_OK), 0);
    EXPECT_FALSE(DeleteIfOurSidecar(folder.file("IMG_0004.xmp")));
}
