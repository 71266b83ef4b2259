// Photos whose XMP other programs wrote, in the forms they write it: our update must leave a
// packet that exiftool and exiv2 read without a warning, with each of our values once and every
// property of the other program unchanged.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <map>

#include "FieldTable.h"
#include "JpegSegments.h"
#include "OutputTestSupport.h"
#include "RecordingUi.h"
#include "TempDir.h"
#include "Xmp.h"
#include "XmpTermReader.h"

namespace {

// A packet laid out as exiv2 writes one: blanks between elements, double quotes, padding.
std::string Exiv2StylePacket(const std::string& description) {
    // The caller's rdf:Description text goes unchanged between the rdf:RDF tags, and 400 blanks of
    // padding sit between the closing x:xmpmeta tag and the end trailer, so an update meets a
    // padded packet.
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?> <x:xmpmeta xmlns:x=\"adobe:ns:meta/\" "
           "x:xmptk=\"XMP Core 4.4.0-Exiv2\"> <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"> " +
           description + " </rdf:RDF> </x:xmpmeta>" + std::string(400, ' ') + "<?xpacket end=\"w\"?>";
}

std::string WithPacket(const std::string& packet) {
    // The XMP signature plus the packet become an APP1 placed after the first segment; MakeJpeg
    // with default options gives a JFIF file, so the XMP follows APP0.
    return InsertSegmentAfterFirst(MakeJpeg({}), 0xE1, std::string(XmpSignature()) + packet);
}

// Every XMP value exiftool reports, with its group-qualified tag, and its warnings.
struct ExiftoolView {
    std::map<std::string, std::string> values;  // flattened: "XMP-dwc:Occurrence/CatalogNumber" -> value
    std::string warnings;
};

void Flatten(const std::string& key, const QJsonValue& v, std::map<std::string, std::string>& out) {
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) Flatten(key + "/" + it.key().toStdString(), it.value(), out);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (int i = 0; i < a.size(); ++i) Flatten(key + "[" + std::to_string(i) + "]", a[i], out);
    } else {
        out[key] = v.isString() ? v.toString().toStdString() : std::to_string(v.toDouble());
    }
}

ExiftoolView Exiftool(const std::string& path) {
    // -j asks for JSON, -G1 prefixes each tag with its group such as XMP-dwc, -struct keeps
    // structures as nested objects, and -Warning adds any warning; RunTool also merges stderr into
    // the output.
    const ToolRun run = RunTool("exiftool -j -G1 -struct -XMP:all -Warning " + ShellQuote(path));
    ExiftoolView view;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.output));
    // Output that is not a non-empty JSON array, such as a failed run, becomes a warning, so
    // expectReadCleanly fails and shows the raw output.
    if (!doc.isArray() || doc.array().isEmpty()) {
        view.warnings = "unreadable: " + run.output;
        return view;
    }
    // Only the first object is read, since exactly one file was named on the command line.
    const QJsonObject o = doc.array()[0].toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == "SourceFile") continue;
        // Warnings arrive under a group-qualified key ending in :Warning and are joined one per
        // line; every other key except SourceFile is flattened into values.
        if (it.key().endsWith(":Warning")) view.warnings += it.value().toString().toStdString() + "\n";
        else Flatten(it.key().toStdString(), it.value(), view.values);
    }
    return view;
}

// How many of the reader's values equal `value`.
int Count(const std::map<std::string, std::string>& values, const std::string& value) {
    // Counts across all keys, so a value that also sits in another property counts twice.
    int n = 0;
    for (const auto& [key, v] : values) n += v == value;
    return n;
}

// exiv2's listing: "Key  Type  Size  Value" per property; exit code and anything it warned.
struct Exiv2View {
    int exitCode = -1;
    std::string output;
    std::map<std::string, std::string> values;  // key -> value as printed
};

Exiv2View Exiv2(const std::string& path) {
    Exiv2View view;
    const ToolRun run = RunTool("exiv2 -px " + ShellQuote(path));
    view.exitCode = run.exitCode;
    view.output = run.output;
    std::size_t pos = 0;
    while (pos < run.output.size()) {
        // A last line with no newline is still taken: find gives npos, min clamps it to the size,
        // and pos then passes the size and ends the loop.
        const std::size_t end = std::min(run.output.find('\n', pos), run.output.size());
        const std::string line = run.output.substr(pos, end - pos);
        pos = end + 1;
        // Only lines starting with Xmp. are properties; any other line stays in output alone.
        if (line.rfind("Xmp.", 0) != 0) continue;
        // Key, type and size are single words; the value is the rest after the size.
        std::size_t p = 0;
        std::string words[3];
        // Each pass skips leading blanks and then takes the run up to the next blank, leaving p
        // just past the size word.
        for (std::string& w : words) {
            while (p < line.size() && line[p] == ' ') ++p;
            const std::size_t start = p;
            while (p < line.size() && line[p] != ' ') ++p;
            w = line.substr(start, p - start);
        }
        // The value is everything from two characters past the size word; a line ending at or one
        // past the size gives an empty value, and a repeated key keeps its last value.
        view.values[words[0]] = p + 2 <= line.size() ? line.substr(p + 2) : std::string();
    }
    return view;
}

class ForeignXmp : public ::testing::Test {
protected:
    void SetUp() override {
        // Both readers are needed for every check, so the whole fixture skips without either.
        if (!HaveTool("exiftool") || !HaveTool("exiv2")) GTEST_SKIP() << "exiftool or exiv2 missing";
        ResetFieldTable();
        host.watched = photos.path();
    }

    std::string photo(const std::string& bytes) {
        // Each call writes the same file name, so each case replaces the photo the case before it
        // left.
        const std::string path = photos.file("IMG_0001.jpg");
        WriteFileBytes(path, bytes);
        return path;
    }

    // Both readers accept the file, and each of our values stands in it exactly once, the Darwin
    // Core ones under the Darwin Core namespace.
    void expectReadCleanly(const std::string& path, const std::vector<std::pair<std::string, bool>>& ours) {
        const ExiftoolView tool = Exiftool(path);
        // exiftool must report no warning at all for the updated file.
        EXPECT_EQ(tool.warnings, "");
        const Exiv2View exiv2 = Exiv2(path);
        EXPECT_EQ(exiv2.exitCode, 0) << exiv2.output;
        // exiv2 has no separate warning field, so its whole output is searched for the words
        // Warning and Error.
        EXPECT_EQ(exiv2.output.find("Warning"), std::string::npos) << exiv2.output;
        EXPECT_EQ(exiv2.output.find("Error"), std::string::npos) << exiv2.output;
        for (const auto& [value, darwinCore] : ours) {
            // Counted over every exiftool value, so a stale copy left elsewhere in the packet
            // fails as much as a missing one.
            EXPECT_EQ(Count(tool.values, value), 1) << "exiftool, " << value;
            if (darwinCore) {
                // For a Darwin Core value it must also appear exactly once among the keys of the
                // XMP-dwc group.
                std::map<std::string, std::string> dwc;
                for (const auto& [key, v] : tool.values)
                    if (key.rfind("XMP-dwc:", 0) == 0) dwc[key] = v;
                EXPECT_EQ(Count(dwc, value), 1) << "exiftool, Darwin Core, " << value;
            }
            int inExiv2 = 0;
            // Counted over every property exiv2 listed, the same way as for exiftool.
            for (const auto& [key, v] : exiv2.values) inExiv2 += v == value;
            EXPECT_EQ(inExiv2, 1) << "exiv2, " << value << "\n" << exiv2.output;
        }
    }

    TempProgramFolder program;
    TempDir photos;
    ScopedRecordingUi ui;
    FakeOutputHost host;
};

// Made by another program at test time: exiftool or exiv2 writes into a plain JPEG.
std::string MadeBy(const TempDir& dir, const std::string& commandBeforeFile) {
    // The tool edits a fresh plain JPEG in place, with the quoted path as its last argument; the
    // bytes are read back and the file removed, so only the returned bytes remain.
    const std::string path = dir.file("made.jpg");
    WriteFileBytes(path, MakeJpeg({}));
    const ToolRun run = RunTool(commandBeforeFile + " " + ShellQuote(path));
    // A failing tool is reported but does not stop the test; its bytes are returned all the same.
    EXPECT_EQ(run.exitCode, 0) << commandBeforeFile << ": " << run.output;
    std::string bytes = ReadFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

}  // namespace

TEST_F(ForeignXmp, UpdatesKeepEveryReaderContent) {
    struct Case {
        const char* name;
        std::function<std::string()> make;
        // Properties of the other program, as exiv2 lists them, that must come through unchanged.
        std::vector<std::string> theirs;
    };
    // Two cases come from the tools at test time and three are hand-built exiv2-style packets with
    // Occurrence written as attributes, as a nested Description with attributes, or with elements.
    const Case cases[] = {
        {"Darwin Core bound to the prefix darwin",
         [] {
             return WithPacket(Exiv2StylePacket(
                 "<rdf:Description rdf:about=\"\" xmlns:darwin=\"http://rs.tdwg.org/dwc/index.htm\" "
                 "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"3\"> "
                 "<darwin:Occurrence darwin:catalogNumber=\"OLD\" darwin:recordNumber=\"77\"/> </rdf:Description>"));
         },
         {"Xmp.xmp.Rating", "Xmp.darwin.Occurrence/darwin:recordNumber"}},
        {"dwc bound to the Darwin Core terms namespace",
         [this] {
             // Here dwc is bound to the terms namespace, not the index.htm namespace that the
             // DwcTaken test below expects ours under.
             return MadeBy(photos, "exiv2 -M'reg dwc http://rs.tdwg.org/dwc/terms/' -M'set Xmp.dwc.locality Somewhere'"
                                   " -M'set Xmp.dc.title Sheet'");
         },
         {"Xmp.dc.title"}},
        {"single-quoted attributes holding &quot; (exiftool, shorthand)",
         [this] {
             return MadeBy(photos, "exiftool -q -overwrite_original -api Compact=Shorthand -XMP-dwc:DCLocality='say \"hi\"'"
                                   " -XMP-dwc:OccurrenceCatalogNumber=OLD -XMP-dwc:OccurrenceRecordNumber=77");
         },
         {"Xmp.dwc.Occurrence/dwc:recordNumber"}},
        {"nested Occurrence holding an rdf:Description with attributes",
         [] {
             return WithPacket(Exiv2StylePacket(
                 "<rdf:Description rdf:about=\"\" xmlns:dwc=\"http://rs.tdwg.org/dwc/index.htm\"> "
                 "<dwc:Occurrence> <rdf:Description dwc:catalogNumber=\"OLD\" dwc:recordNumber=\"77\"/> "
                 "</dwc:Occurrence> </rdf:Description>"));
         },
         {"Xmp.dwc.Occurrence/dwc:recordNumber"}},
        {"nested Occurrence holding an rdf:Description with elements",
         [] {
             return WithPacket(Exiv2StylePacket(
                 "<rdf:Description rdf:about=\"\" xmlns:dwc=\"http://rs.tdwg.org/dwc/index.htm\"> "
                 "<dwc:Occurrence> <rdf:Description> <dwc:catalogNumber>OLD</dwc:catalogNumber> "
                 "<dwc:recordNumber>77</dwc:recordNumber> </rdf:Description> </dwc:Occurrence> </rdf:Description>"));
         },
         {"Xmp.dwc.Occurrence/dwc:recordNumber"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = c.make();
        const std::string path = photo(before);
        // Taken before our write, so each key in theirs can be compared with what exiv2 lists
        // afterwards.
        const Exiv2View theirsBefore = Exiv2(path);
        // fill writes straight into FieldTable and the previous case's write ran on it, so each
        // case starts from a fresh table.
        ResetFieldTable();
        host.fill(0, "QZX0000042");
        // & and double quotes must be escaped in XML, so these values check the writer's escaping
        // against both readers.
        host.fill(2, "Smith & Jones");
        // The double quotes here are expected back as single quotes in the readers' output, as the
        // list passed below shows.
        host.fill(12, "say \"hi\"");
        host.fill(9, "Peru");
        host.fill(25, "done");

        EXPECT_TRUE(WriteXmp(host, path));
        EXPECT_TRUE(ui->shown.empty());
        // Only the XMP segment may change: with it removed from both, the files must be byte for
        // byte the same.
        EXPECT_EQ(WithoutXmpSegment(ReadFileBytes(path)), WithoutXmpSegment(before));
        // The bool says whether the value must also appear under the XMP-dwc group; "done" is only
        // checked to appear once in each reader.
        expectReadCleanly(path, {{"QZX0000042", true}, {"Smith & Jones", true}, {"say 'hi'", true}, {"Peru", true},
                                 {"done", false}});
        const Exiv2View after = Exiv2(path);
        for (const std::string& key : c.theirs) {
            // The key must exist before the update, so a misnamed key stops the case instead of
            // comparing two absent values.
            ASSERT_TRUE(theirsBefore.values.count(key)) << key << "\n" << theirsBefore.output;
            // A dropped property shows as "(missing)" rather than failing on at().
            EXPECT_EQ(after.values.count(key) ? after.values.at(key) : "(missing)", theirsBefore.values.at(key)) << key;
        }
        // A second update changes nothing more and still reads cleanly.
        const std::string once = ReadFileBytes(path);
        EXPECT_TRUE(WriteXmp(host, path));
        // The second write must leave the file byte-identical to the first.
        EXPECT_EQ(ReadFileBytes(path), once);
    }
}

TEST_F(ForeignXmp, DwcTakenByAnotherNamespaceGetsAFreshPrefix) {
    // exiv2 registers dwc for the terms namespace and writes a locality under it before our
    // update.
    const std::string path = photo(MadeBy(photos, "exiv2 -M'reg dwc http://rs.tdwg.org/dwc/terms/' "
                                                  "-M'set Xmp.dwc.locality Somewhere' -M'set Xmp.dc.title Sheet'"));
    host.fill(0, "QZX0000042");
    host.fill(12, "Here");
    ASSERT_TRUE(WriteXmp(host, path));
    const std::string packet = GetXMP(ReadFileBytes(path));
    // The terms namespace keeps its prefix and its value; ours comes under a prefix of its own.
    EXPECT_NE(packet.find("xmlns:dwc=\"http://rs.tdwg.org/dwc/terms/\""), std::string::npos) << packet;
    EXPECT_NE(packet.find("dwc:locality=\"Somewhere\""), std::string::npos) << packet;
    // Ours must be bound to dwc1, since dwc is already taken by the terms namespace.
    EXPECT_NE(packet.find("xmlns:dwc1=\"http://rs.tdwg.org/dwc/index.htm\""), std::string::npos) << packet;
    // Asked for dwc:locality, ReadXmpTerm must return our value Here rather than the terms
    // namespace's Somewhere.
    EXPECT_EQ(ReadXmpTerm(packet, "dwc:locality"), "Here");
    const ExiftoolView tool = Exiftool(path);
    EXPECT_EQ(tool.values.at("XMP-dwc:DCTermsLocation/Locality"), "Here");
    EXPECT_EQ(tool.values.at("XMP-dwc:Occurrence/CatalogNumber"), "QZX0000042");
    // The other program's value must survive exactly once.
    EXPECT_EQ(Count(tool.values, "Somewhere"), 1);
}

TEST_F(ForeignXmp, TabsLineBreaksAndDeleteReachTheReadersAsTyped) {
    // A multi-line locality from another program's packet, written back as character references.
    const std::string value = "3 km N\tof the bridge\r\nnear the ford\x7f";
    const std::string expected = "3 km N\tof the bridge\r\nnear the ford";
    for (const bool update : {false, true}) {
        SCOPED_TRACE(update ? "update of an exiftool packet" : "new packet");
        // The update pass starts from an exiftool packet that already has a locality and a
        // country.
        const std::string path = photo(update ? MadeBy(photos, "exiftool -q -overwrite_original -api Compact=Shorthand"
                                                               " -XMP-dwc:DCLocality=old -XMP-dwc:DCCountry=Chile")
                                              : MakeJpeg({}));
        ResetFieldTable();
        host.fill(0, "QZX0000042");
        host.fill(12, value);
        ASSERT_TRUE(WriteXmp(host, path));
        ExiftoolView tool = Exiftool(path);
        EXPECT_EQ(tool.warnings, "");
        EXPECT_EQ(tool.values["XMP-dwc:DCTermsLocation/Locality"], expected);
        if (update) {
            // The other value in the same structure must survive the update.
            EXPECT_EQ(tool.values["XMP-dwc:DCTermsLocation/Country"], "Chile");
        }
        const Exiv2View exiv2 = Exiv2(path);
        EXPECT_EQ(exiv2.exitCode, 0) << exiv2.output;
        // exiv2 prints the value raw, so the tab and CR LF appear in its listing, followed by the
        // newline that ends the line.
        EXPECT_NE(exiv2.output.find("N\tof the bridge\r\nnear the ford\n"), std::string::npos) << exiv2.output;
        EXPECT_EQ(ReadXmpTerm(GetXMP(ReadFileBytes(path)), "dwc:locality"), expected);
    }
}
