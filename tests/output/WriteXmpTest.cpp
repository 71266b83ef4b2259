// WriteXmp on real JPEG files, checked with the outside tools: djpeg, xmllint, exiftool, exiv2.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <functional>
#include <set>
#include <sys/resource.h>

#include "ExtractXmpToFields.h"
#include "FieldTable.h"
#include "Globals.h"
#include "JpegSegments.h"
#include "Misc.h"
#include "OutputTestSupport.h"
#include "Paths.h"
#include "RecordingUi.h"
#include "TempDir.h"
#include "Xmp.h"
#include "XmpTermReader.h"

namespace {

// Each test starts from a fresh field table, a temporary program folder, a temporary photo folder
// and a recording UI on which a test declares the messages it expects. The fake host is a member,
// so its entries, set calls and pick-list count start empty every time.
class WriteXmpFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The field table is shared by WriteXmp and ExtractXmpToFields, so values left over from
        // an earlier test would otherwise be written or compared again.
        ResetFieldTable();
        // The fake host reports the temporary photo folder as the watched folder, so the code
        // under test finds the photos the test writes there.
        host.watched = photos.path();
    }
    std::string photo(const std::string& bytes, const std::string& name = "IMG_0001.jpg") {
        // The default name matters because later checks expect the sidecar at IMG_0001.xmp beside
        // it.
        const std::string path = photos.file(name);
        WriteFileBytes(path, bytes);
        return path;
    }
    // A specimen with values in both namespaces and with characters XML must escape.
    void fillSpecimen(const std::string& tag) {
        // The tag differs between the first and second write, so a check can tell whether a value
        // is the updated one or the stale one.
        host.fill(0, "QZX00001" + tag);
        host.fill(2, "Smith & Jones " + tag);
        // In the exiftool case this value must replace the recordNumber of 77 that exiftool wrote.
        host.fill(3, "A<12>=b");
        host.fill(5, "Usnea florida (L.) Weber ex F.H. Wigg.");
        host.fill(9, "C\xC3\xB4te d'Ivoire");
        // The double quotes are here because the writer stores each '"' as an apostrophe, while
        // Value holds it as two apostrophes.
        host.fill(12, "3 km N of \"the\" bridge, 'ford'");
        host.fill(19, "bark & moss");
        host.fill(25, "done " + tag);
    }
    // Every value as this program writes it into a new packet (entry box text, '"' as '\'').
    std::vector<std::pair<int, std::string>> expectedValues() const {
        // The expected text is built from the entry box, not from Value, because the two differ on
        // quotes. For example, the entry `3 km N of "the" bridge` is expected as `3 km N of 'the'
        // bridge`. A field whose Value is empty is left out, since nothing of it is written.
        std::vector<std::pair<int, std::string>> values;
        for (int i = 0; i < Field::Count; ++i) {
            if (FieldTable[i].Value.empty()) continue;
            std::string v = host.entries[i];
            for (char& c : v)
                if (c == '"') c = '\'';
            values.emplace_back(i, v);
        }
        return values;
    }

    // The program folder also holds the log that LogFilePath reads. The failed-write test makes a
    // second one to start with an empty log.
    TempProgramFolder program;
    TempDir photos;
    ScopedRecordingUi ui;
    FakeOutputHost host;
};

// This drops the first XmpSignature().size() bytes of what GetXMP returns, leaving only the XML
// that xmllint can check.
std::string Packet(const std::string& jpeg) { return GetXMP(jpeg).substr(XmpSignature().size()); }

std::string Decode(const std::string& path) {
    // djpeg writes the decoded pixels as PNM to stdout. Comparing this output before and after a
    // write shows that no image data changed.
    const ToolRun run = RunTool("djpeg -pnm " + ShellQuote(path));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

void ExpectXmlAccepted(const TempDir& dir, const std::string& text, const std::string& what) {
    // Every call overwrites the same check.xml, so checks made one after another never see each
    // other's text.
    const std::string file = dir.file("check.xml");
    WriteFileBytes(file, text);
    const ToolRun run = RunTool("xmllint --noout " + ShellQuote(file));
    EXPECT_EQ(run.exitCode, 0) << what << ": " << run.output;
}

// All string values exiftool reports for the file's XMP, by group-qualified tag.
QJsonObject ExiftoolXmp(const std::string& path) {
    // Stderr is thrown away because RunTool merges it with stdout and a warning would spoil the
    // JSON. The -G1 option names groups such as XMP-dwc, and -struct keeps structures nested
    // instead of flattening them.
    const ToolRun run = RunTool("exiftool -j -n -G1 -struct -XMP:all " + ShellQuote(path) + " 2>/dev/null");
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.output));
    // Yields an empty object when exiftool printed nothing parsable. Otherwise it takes the first
    // object of the array, one per file, of which there is a single one here.
    return doc.isArray() && !doc.array().isEmpty() ? doc.array()[0].toObject() : QJsonObject{};
}

// Only string leaves are gathered, at any depth. A value exiftool reports as a number would
// therefore not match an expected string.
void CollectStrings(const QJsonValue& v, std::set<std::string>& out) {
    if (v.isString()) out.insert(v.toString().toStdString());
    if (v.isObject())
        for (const QJsonValue& child : v.toObject()) CollectStrings(child, out);
    if (v.isArray())
        for (const QJsonValue& child : v.toArray()) CollectStrings(child, out);
}

bool HaveAllTools() {
    for (const char* tool : {"djpeg", "xmllint", "exiftool", "exiv2"})
        if (!HaveTool(tool)) return false;
    return true;
}

}  // namespace

TEST_F(WriteXmpFiles, EveryKindOfJpegGetsOneSoundSegment) {
    // The test is skipped, not failed, on machines without the four checking tools.
    if (!HaveAllTools()) GTEST_SKIP() << "djpeg, xmllint, exiftool or exiv2 missing";
    const std::string jfif = MakeJpeg({});
    struct Input {
        const char* name;
        std::function<std::string()> make;
    };
    // The inputs are lambdas so each photo is built only when its turn comes. This matters for the
    // exiftool input, which writes and deletes files in the photo folder.
    const std::vector<Input> inputs = {
        {"camera with EXIF", [] { return InsertSegmentAfterSoi(MakeJpeg({.jfif = false}), 0xE1, ExifPayload()); }},
        {"JFIF only", [&] { return jfif; }},
        {"JFIF with APP2 holding FF E1",
         [&] {
             // This APP2 payload holds bytes that look like an APP1 marker, a length and the word
             // xmpmeta. A writer that searched raw bytes instead of walking segment lengths would
             // take it for the XMP segment. The length 19 is given because the literal contains a
             // NUL.
             return InsertSegmentAfterFirst(jfif, 0xE2, std::string("TRAP\0\xFF\xE1\x00\x10xmpmeta\xFF\xE0", 19));
         }},
        {"progressive", [] { return MakeJpeg({.progressive = true}); }},
        {"our own packet",
         [&] {
             // The Verdalis:recordEnteredBy property is not set by the form. It is checked after
             // the update to show that foreign properties in our own packet survive.
             return InsertSegmentAfterFirst(
                 jfif, 0xE1, BuildNewXmpPayload({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"},
                                                 {"Verdalis:Specimen", "Verdalis:recordEnteredBy", "kept"}}));
         }},
        {"padded packet near 64 KB",
         [&] {
             // Spaces are inserted before the packet's end marker to bring the payload up to
             // MaxSegmentPayload - 199 bytes: MaxSegmentPayload - 200 - size spaces plus one
             // newline. The new values must then grow into that padding.
             std::string payload = BuildNewXmpPayload({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"}});
             payload.insert(payload.rfind("<?xpacket end"), std::string(MaxSegmentPayload - 200 - payload.size(), ' ') + "\n");
             return InsertSegmentAfterFirst(jfif, 0xE1, payload);
         }},
        {"exiftool packet",
         [&] {
             // exiftool copies the plain JFIF to a new file with -o, adding a dc:Title and three
             // dwc properties. Both files are removed afterwards, so only the test photo stays in
             // the folder.
             const std::string in = photos.file("plain.jpg"), out = photos.file("tooled.jpg");
             WriteFileBytes(in, jfif);
             const ToolRun run = RunTool("exiftool -q -o " + ShellQuote(out) +
                                         " -XMP-dc:Title=Sheet -XMP-dwc:OccurrenceCatalogNumber=OLD1"
                                         " -XMP-dwc:OccurrenceRecordNumber=77 -XMP-dwc:DCCountryCode=PE " +
                                         ShellQuote(in));
             EXPECT_EQ(run.exitCode, 0) << run.output;
             std::string bytes = ReadFileBytes(out);
             std::remove(in.c_str());
             std::remove(out.c_str());
             return bytes;
         }},
    };
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        const std::string before = input.make();
        const std::string path = photo(before);
        // A malformed input would make later failures meaningless, so the input's own segment
        // chain must parse first.
        ASSERT_TRUE(WalkJpegSegments(before));
        const std::string pixels = Decode(path);
        // With sidecars on, the first write also creates IMG_0001.xmp, which is then read back
        // like the packet.
        host.sidecar = true;
        fillSpecimen("a");

        ASSERT_TRUE(WriteXmp(host, path));
        const std::string first = ReadFileBytes(path);
        // Apart from the XMP segment the file must stay byte for byte as it was, whether the
        // segment was added or replaced.
        EXPECT_EQ(WithoutXmpSegment(first), WithoutXmpSegment(before));
        EXPECT_EQ(Decode(path), pixels);
        ExpectXmlAccepted(photos, Packet(first), "packet");
        const std::string sidecarPath = photos.file("IMG_0001.xmp");
        ExpectXmlAccepted(photos, ReadFileBytes(sidecarPath), "sidecar");

        // exiv2 is a second, independent parser of the packet. The catalogue number with tag "a"
        // proves it read our values.
        const ToolRun exiv2 = RunTool("exiv2 -px " + ShellQuote(path));
        EXPECT_EQ(exiv2.exitCode, 0) << exiv2.output;
        EXPECT_NE(exiv2.output.find("QZX00001a"), std::string::npos) << exiv2.output;

        const QJsonObject tags = ExiftoolXmp(path);
        std::set<std::string> dwcValues, allValues;
        // dwc terms must show up in exiftool's XMP-dwc group. Values of other terms are looked for
        // in every group.
        for (auto it = tags.begin(); it != tags.end(); ++it) {
            if (it.key().startsWith("XMP-dwc:")) CollectStrings(it.value(), dwcValues);
            CollectStrings(it.value(), allValues);
        }
        for (const auto& [field, value] : expectedValues()) {
            // The rfind at position 0 is a prefix test for the dwc namespace.
            if (FieldTable[field].Term.rfind("dwc:", 0) == 0)
                EXPECT_TRUE(dwcValues.count(value)) << FieldTable[field].Term << " = " << value;
            else
                EXPECT_TRUE(allValues.count(value)) << FieldTable[field].Term << " = " << value;
            // Each value must also read back unchanged through ReadXmpTerm, both from the embedded
            // packet and from the sidecar.
            EXPECT_EQ(ReadXmpTerm(GetXMP(first), FieldTable[field].Term), value) << FieldTable[field].Term;
            EXPECT_EQ(ReadXmpTerm(ReadFileBytes(sidecarPath), FieldTable[field].Term), value);
        }

        // A second write updates the one segment in place and keeps other programs' properties.
        fillSpecimen("b");
        // Field 24 was empty on the first write, so the update has to add a new attribute, not
        // only change existing ones.
        host.fill(24, "No. 12 & 13");
        ASSERT_TRUE(WriteXmp(host, path));
        const std::string second = ReadFileBytes(path);
        EXPECT_EQ(WithoutXmpSegment(second), WithoutXmpSegment(before));
        EXPECT_EQ(Decode(path), pixels);
        ExpectXmlAccepted(photos, Packet(second), "updated packet");
        ExpectXmlAccepted(photos, ReadFileBytes(sidecarPath), "updated sidecar");
        const ToolRun exiv2Again = RunTool("exiv2 -px " + ShellQuote(path));
        EXPECT_EQ(exiv2Again.exitCode, 0) << exiv2Again.output;
        EXPECT_NE(exiv2Again.output.find("QZX00001b"), std::string::npos) << exiv2Again.output;
        EXPECT_NE(exiv2Again.output.find("No. 12 & 13"), std::string::npos) << exiv2Again.output;
        // Only APP1 segments whose payload begins with the 29-byte XMP signature are counted.
        // After two writes there must still be exactly one.
        int xmpSegments = 0;
        const auto segments = WalkJpegSegments(second);
        ASSERT_TRUE(segments);
        for (const JpegSegment& s : *segments)
            if (s.marker == 0xE1 && second.compare(s.payloadOffset(), 29, std::string(XmpSignature())) == 0) ++xmpSegments;
        EXPECT_EQ(xmpSegments, 1);
        // These four fields changed in the second write. None of them holds a '"', so Value is the
        // expected text.
        for (int field : {0, 2, 24, 25}) {
            EXPECT_EQ(ReadXmpTerm(GetXMP(second), FieldTable[field].Term), FieldTable[field].Value);
            EXPECT_EQ(ReadXmpTerm(ReadFileBytes(sidecarPath), FieldTable[field].Term), FieldTable[field].Value);
        }
        if (std::string(input.name) == "padded packet near 64 KB") {
            EXPECT_EQ(second.size(), before.size());  // the padding took the growth
        }
        if (std::string(input.name) == "our own packet") {
            EXPECT_EQ(ReadXmpTerm(GetXMP(second), "Verdalis:recordEnteredBy"), "kept");
        }
        if (std::string(input.name) == "exiftool packet") {
            // exiftool wrote dc:title as a language alternative, which ReadXmpTerm does not return
            // as a plain value. The text itself must still be in the packet.
            EXPECT_EQ(ReadXmpTerm(GetXMP(second), "dc:title"), std::nullopt);  // a language alternative
            EXPECT_NE(Packet(second).find("Sheet"), std::string::npos);
            // A dwc property the form does not fill keeps exiftool's value, while recordNumber
            // takes field 3.
            EXPECT_EQ(ReadXmpTerm(GetXMP(second), "dwc:countryCode"), "PE");
            EXPECT_EQ(ReadXmpTerm(GetXMP(second), "dwc:recordNumber"), "A<12>=b");
        }
        // Every input reuses the same names, so both files are deleted before the next input is
        // written.
        std::remove(sidecarPath.c_str());
        std::remove(path.c_str());
    }
}

// In each case WriteXmp must return false and leave both the photo and an unrelated sidecar byte
// for byte unchanged.
TEST_F(WriteXmpFiles, PhotosThatCannotBeWrittenSafelyStayByteForByte) {
    const std::string jfif = MakeJpeg({});
    std::string brokenChain = jfif;
    // Offset 5 is the low byte of the first segment's big-endian length, after SOI (2 bytes), the
    // marker (2) and the high byte.
    brokenChain[5] = static_cast<char>(0x7F);  // APP0 length runs past the end
    // The rdf:Description element is never closed, so the packet is not well-formed XML. Only this
    // case expects a message.
    const std::string notStandard = InsertSegmentAfterFirst(
        jfif, 0xE1, std::string(XmpSignature()) + "<x:xmpmeta><rdf:RDF><rdf:Description></rdf:RDF></x:xmpmeta>");
    // A packet at the segment cap with no padding left: any growth is refused.
    std::string full = BuildNewXmpPayload({{"dwc:Occurrence", "dwc:catalogNumber", "X"}});
    // The payload is first padded up to exactly MaxSegmentPayload with spaces before the closing
    // tag. The replace then removes the 10 trailer spaces after the tag, giving MaxSegmentPayload
    // - 10. Ten spaces put back before the tag restore the exact cap with nothing after the tag.
    full.insert(full.find("</x:xmpmeta>"), std::string(MaxSegmentPayload - full.size(), ' '));
    full.replace(full.find("</x:xmpmeta>          "), 22, "</x:xmpmeta>");
    full.insert(full.find("</x:xmpmeta>"), std::string(10, ' '));
    ASSERT_EQ(full.size(), MaxSegmentPayload);
    const std::string atCap = InsertSegmentAfterFirst(jfif, 0xE1, full);
    struct Case {
        const char* name;
        std::string bytes;
        std::string fileName;
        // The number of messages the UI must see for this case: 0 or 1.
        int messages;
    };
    // Halving the file cuts its image data. A .jpeg extension is refused although the bytes are a
    // sound JPEG.
    const Case cases[] = {
        {"truncated in its image data", jfif.substr(0, jfif.size() / 2), "IMG_0001.jpg", 0},
        {"broken segment chain", brokenChain, "IMG_0001.jpg", 0},
        {"four-character extension", jfif, "IMG_0001.jpeg", 0},
        {"packet that is not well-formed", notStandard, "IMG_0001.jpg", 1},
        {"packet at the size cap", atCap, "IMG_0001.jpg", 0},
    };
    host.fill(0, "QZX0000001");
    // A 200-byte value makes any packet grow, so the at-cap case has no room for it.
    host.fill(12, std::string(200, 'L'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expectation is registered before the call that shows the message.
        if (c.messages) ui->expectMessage("Existing XMP not standard format.  Unable to add to.");
        const std::string path = photo(c.bytes, c.fileName);
        // IMG_0002.xmp belongs to another photo. The failing write must not touch it.
        const std::string other = photos.file("IMG_0002.xmp");
        WriteFileBytes(other, "<x/>");
        EXPECT_FALSE(WriteXmp(host, path));
        // Comparing hashes keeps a failure report short for large files.
        EXPECT_EQ(Sha256(ReadFileBytes(path)), Sha256(c.bytes));
        EXPECT_EQ(ReadFileBytes(other), "<x/>");
        std::remove(path.c_str());
    }
}

TEST_F(WriteXmpFiles, SidecarPathAndDeletionTouchOnlyThisPhoto) {
    // Only the last extension of the last path component is replaced, whatever its case, and the
    // result always ends in lower-case .xmp. Directories named like photos are left alone.
    EXPECT_EQ(SidecarPathFor("/w/IMG_1.JPG"), "/w/IMG_1.xmp");
    EXPECT_EQ(SidecarPathFor("/w/a.jpg.jpg"), "/w/a.jpg.xmp");
    EXPECT_EQ(SidecarPathFor("/w/x.jpg/IMG.jpg"), "/w/x.jpg/IMG.xmp");

    host.fill(0, "QZX0000001");
    const std::string path = photo(MakeJpeg({}), "IMG_0001.JPG");
    // The photo's own sidecar here has an upper-case extension.
    const std::string own = photos.file("IMG_0001.XMP");
    // These names share the photo's stem but are not its sidecar, so they must survive the
    // deletion.
    const std::string others[] = {photos.file("IMG_0002.xmp"), photos.file("IMG_0001.CR2.xmp"),
                                  photos.file("IMG_0001.xmp.bak")};
    WriteFileBytes(own, BuildNewSidecarText({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"}}));
    for (const std::string& o : others) WriteFileBytes(o, "keep");
    // With sidecars off, writing the photo deletes its existing sidecar, which holds our packet.
    host.sidecar = false;
    ASSERT_TRUE(WriteXmp(host, path));
    EXPECT_NE(::access(own.c_str(), F_OK), 0);
    for (const std::string& o : others) EXPECT_EQ(ReadFileBytes(o), "keep") << o;

    // A raw developer's edits of IMG_0001.CR2 under the sidecar's name are the operator's: kept.
    const std::string rawDeveloper =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" crs:Exposure2012=\"+0.50\"/>"
        "</rdf:RDF></x:xmpmeta>";
    const std::string exact = photos.file("IMG_0001.xmp");
    WriteFileBytes(exact, rawDeveloper);
    ASSERT_TRUE(WriteXmp(host, path));
    EXPECT_EQ(ReadFileBytes(exact), rawDeveloper);
    // The removal must succeed so the next part starts with only the upper-case sidecar present.
    ASSERT_EQ(std::remove(exact.c_str()), 0);

    // With sidecars on, an existing sidecar of another letter case is updated, not doubled.
    host.sidecar = true;
    WriteFileBytes(own, BuildNewSidecarText({{"dwc:Occurrence", "dwc:catalogNumber", "OLD"}}));
    ASSERT_TRUE(WriteXmp(host, path));
    EXPECT_EQ(ReadXmpTerm(ReadFileBytes(own), "dwc:catalogNumber"), "QZX0000001");
    // No lower-case twin of the upper-case sidecar may appear.
    EXPECT_NE(::access(photos.file("IMG_0001.xmp").c_str(), F_OK), 0);
}

TEST_F(WriteXmpFiles, ValuesOfAnyLengthAndCharacterReadBackEqual) {
    // Pieces that a cut or a wrong escape would damage; multi-byte letters fall on every offset.
    const std::string pieces[] = {"&", "<", "=", ">", "'", "''", " & ", "\xC3\xA9", "\xE6\xBC\xA2", "a", " ", "#038;"};
    // valueOf builds a value of exactly length bytes from the pieces, in an order set by seed.
    // When the next piece would overshoot, the rest is filled with 'z' so that no multi-byte
    // letter is cut. For example, length 2 with seed 0 takes "&" and then pieces[7], which is two
    // bytes. Since 1 + 2 > 2, one 'z' is added instead, giving "&z".
    auto valueOf = [&](std::size_t length, std::size_t seed) {
        std::string v;
        for (std::size_t k = seed; v.size() < length; ++k) {
            const std::string& p = pieces[(k * 7 + seed) % std::size(pieces)];
            v += v.size() + p.size() <= length ? p : std::string(length - v.size(), 'z');
        }
        return v;
    };
    // Field i gets lengths[i % 10], so the lengths repeat over the fields.
    const std::size_t lengths[] = {1, 2, 97, 98, 99, 100, 101, 255, 499, 500};
    const std::string path = photo(MakeJpeg({}));
    // ExtractXmpToFields reads the photo named by CurrentImageName.
    CurrentImageName = "IMG_0001.jpg";
    host.sidecar = true;
    // Round 1 shifts every seed by 31, so the update writes values different from round 0.
    for (int round = 0; round < 2; ++round) {  // a new packet, then an update of it
        ResetFieldTable();
        // entries must have one element per field because entryText uses at().
        host.entries.assign(Field::Count, "");
        for (int field = 0; field < Field::Count; ++field)
            host.fill(field, valueOf(lengths[field % std::size(lengths)], field + round * 31));
        // The expected values are taken now, because ResetFieldTable below empties Value before
        // the read-back.
        const auto written = expectedValues();
        ASSERT_TRUE(WriteXmp(host, path));

        // No piece contains a '"', so Value equals the entry text that was written.
        for (const FieldRecord& r : FieldTable) EXPECT_EQ(ReadXmpTerm(ReadFileBytes(photos.file("IMG_0001.xmp")), r.Term),
                                                          r.Value) << r.Term;
        ResetFieldTable();
        host.setCalls.clear();
        ExtractXmpToFields(host);
        // With the default database choice of 1, every field is set exactly once.
        EXPECT_EQ(host.setCalls.size(), static_cast<std::size_t>(Field::Count));
        for (const auto& [field, value] : written) {
            EXPECT_EQ(FieldTable[field].Value, value) << FieldTable[field].Term << " length " << value.size();
            EXPECT_EQ(host.entries[field], value);
        }
    }
    // This equals one hide per field in each of the two rounds.
    EXPECT_EQ(host.pickListHides, 2 * Field::Count);
}

TEST_F(WriteXmpFiles, ReadingHonoursDatabaseChoiceAndBarcode) {
    const std::string path = photo(MakeJpeg({}));
    CurrentImageName = "IMG_0001.jpg";
    for (int field = 0; field < Field::Count; ++field) host.fill(field, "v" + std::to_string(field));
    ASSERT_TRUE(WriteXmp(host, path));

    struct Case {
        int database;
        std::string barcode;
        int fieldsTaken;
    };
    // Database 0 takes 11 fields and leaves field 11 alone. A barcode already present keeps field
    // 0 from being taken, which lowers each count by one.
    for (const Case& c : {Case{0, "", 11}, Case{0, "QZX0000009", 10}, Case{2, "", 27}, Case{1, "QZX0000009", 26}}) {
        ResetFieldTable();
        host.setCalls.clear();
        host.database = c.database;
        // A barcode already in field 0 is never replaced by the packet's value.
        FieldTable[0].Value = c.barcode;
        FieldTable[11].Value = "kept";
        ExtractXmpToFields(host);
        EXPECT_EQ(static_cast<int>(host.setCalls.size()), c.fieldsTaken) << c.database << c.barcode;
        EXPECT_EQ(FieldTable[0].Value, c.barcode.empty() ? "v0" : c.barcode);
        EXPECT_EQ(FieldTable[11].Value, c.database == 0 ? "kept" : "v11");
    }

    // A photo without a packet, or one that is missing, changes nothing.
    for (const char* name : {"plain.jpg", "missing.jpg"}) {
        // missing.jpg is never created, so the read has no file at all.
        if (std::string(name) == "plain.jpg") photo(MakeJpeg({}), name);
        CurrentImageName = name;
        ResetFieldTable();
        host.setCalls.clear();
        ExtractXmpToFields(host);
        EXPECT_TRUE(host.setCalls.empty());
    }
}

TEST_F(WriteXmpFiles, AFailedWriteIsReportedAndNeverCountedAsWritten) {
    // Another program may rewrite the photo while its packet is built from the entry boxes.
    struct MeddlingHost : FakeOutputHost {
        // Runs before every entry read, letting a test change the photo while WriteXmp builds the
        // packet.
        std::function<void()> whileReadingEntries;
        std::string entryText(int field) const override {
            if (whileReadingEntries) whileReadingEntries();
            return FakeOutputHost::entryText(field);
        }
    };
    // Large enough that the log stays below the file-size limit set for the photo's rewrite.
    const std::string jpeg = MakeJpeg({.width = 640, .height = 480});
    const std::string otherProgramsBytes = MakeJpeg({.width = 50, .height = 30});
    for (const bool diskFull : {true, false}) {
        SCOPED_TRACE(diskFull ? "the rewrite runs out of room" : "the photo changed while its packet was built");
        // A fresh program folder gives each case its own empty log, so the log checks see only
        // this run.
        TempProgramFolder freshLog;
        MeddlingHost meddling;
        meddling.watched = photos.path();
        meddling.fill(0, "QZX0000001");
        const std::string path = photo(jpeg);
        std::string expected = jpeg;
        bool written;
        if (diskFull) {
            ui->expectMessage();  // names the temporary file, so its text is checked below
            // SIGXFSZ is ignored so that passing the size limit makes the write fail with EFBIG
            // instead of ending the test process.
            const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit previous{}, limit{};
            ::getrlimit(RLIMIT_FSIZE, &previous);
            limit = previous;
            // Only 64 bytes of growth are allowed, fewer than even the 483-byte payload of an
            // empty packet, so the rewritten photo cannot fit.
            limit.rlim_cur = jpeg.size() + 64;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            written = WriteXmp(meddling, path);
            ::setrlimit(RLIMIT_FSIZE, &previous);
            std::signal(SIGXFSZ, previousHandler);
            ASSERT_FALSE(ui->shown.empty());
            const std::string shown = ui->shown.back().text;
            // The message must begin with the photo's path and a CRLF, then carry the system's
            // text for EFBIG.
            EXPECT_EQ(shown.rfind("Unable to write file " + path + ":\r\n ", 0), 0u) << shown;
            EXPECT_NE(shown.find(SystemErrorText(EFBIG)), std::string::npos) << shown;
        } else {
            // Every entry read overwrites the photo with another program's JPEG. WriteXmp must
            // then leave those bytes in place.
            meddling.whileReadingEntries = [&] { WriteFileBytes(path, otherProgramsBytes); };
            expected = otherProgramsBytes;
            written = WriteXmp(meddling, path);
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(Sha256(ReadFileBytes(path)), Sha256(expected));
        const std::string log = ReadFileBytes(LogFilePath());
        // The start of the write is logged even though it failed. The success line must be
        // missing.
        EXPECT_NE(log.find("Adding XMP data"), std::string::npos);  // the log was written meanwhile
        EXPECT_EQ(log.find("Created new XMP section"), std::string::npos);
        std::remove(path.c_str());
    }
}

TEST_F(WriteXmpFiles, AValueTheExistingFormCannotTakeIsNeverReportedAsWritten) {
    // An Occurrence given as a reference to another resource cannot take our attributes.
    const std::string packet =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:dwc='http://rs.tdwg.org/dwc/index.htm'>"
        "<dwc:Occurrence rdf:resource='urn:occurrence:7'/></rdf:Description></rdf:RDF></x:xmpmeta>";
    // The dwc:Occurrence element here is given as an rdf:resource reference.
    const std::string path = photo(InsertSegmentAfterFirst(MakeJpeg({}), 0xE1, std::string(XmpSignature()) + packet));
    host.fill(0, "QZX0000001");
    host.fill(9, "Peru");
    // The write returns false because not every value could be stored, even though some were.
    EXPECT_FALSE(WriteXmp(host, path));
    // What could go in went in; the log says what did not.
    EXPECT_EQ(ReadXmpTerm(GetXMP(ReadFileBytes(path)), "dwc:country"), "Peru");
    EXPECT_EQ(ReadXmpTerm(GetXMP(ReadFileBytes(path)), "dwc:catalogNumber"), std::nullopt);
    const std::string log = ReadFileBytes(LogFilePath());
    EXPECT_NE(log.find("dwc:catalogNumber not added"), std::string::npos) << log;
}
