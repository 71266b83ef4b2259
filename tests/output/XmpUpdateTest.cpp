// Updating existing packets: whole property names, the forms other programs write, namespaces,
// padding and the segment size cap.
#include <gtest/gtest.h>

#include "JpegSegments.h"
#include "OutputTestSupport.h"
#include "XmlScan.h"
#include "XmpUpdate.h"

namespace {
// Tests updating an existing XMP packet. A property is replaced only where its whole qualified
// name matches. Attribute, single-quoted and element forms are each kept. A missing namespace
// declaration or description is added, and a form that cannot take a plain value is left alone
// with a note. Text that is not well-formed is refused. A JPEG's XMP segment trades growth against
// padding to stay within the payload cap. Packet and Rdf build a minimal packet, Update wraps
// UpdateXmpText with a well-formedness check, and the four properties feed every case.
const std::string Rdf = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";
// Declares the dwc prefix; cases that already carry it expect the update to add no second
// declaration.
const std::string DwcDecl = "xmlns:dwc=\"http://rs.tdwg.org/dwc/index.htm\"";

// Wraps the given description elements in a packet header, x:xmpmeta and rdf:RDF, one per line,
// with no padding before the end marker; Packet("") yields an rdf:RDF with no description.
std::string Packet(const std::string& descriptions) {
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n" + Rdf + "\n" +
           descriptions + "\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
}

// Scans the output only when the edit succeeded, since a refused edit has empty bytes; the result
// goes back unchanged for the caller's own checks.
XmpEditResult Update(const std::string& text, const std::vector<XmpProperty>& properties) {
    XmpEditResult r = UpdateXmpText(text, properties);
    if (r.ok) {
        EXPECT_TRUE(ScanXml(r.bytes).wellFormed) << r.bytes;
    }
    return r;
}

// Each property names its group element, the term inside it and the value; these four cover both
// groups of dwc and a second prefix that needs declaring.
const XmpProperty Catalog{"dwc:Occurrence", "dwc:catalogNumber", "QZX0000042"};
// The ampersand must come out as &#038; both in double-quoted attributes and in element text.
const XmpProperty Collector{"dwc:Occurrence", "dwc:recordedBy", "Smith & Jones"};
const XmpProperty Country{"dwc:dctermsLocation", "dwc:country", "Peru"};
// The apostrophe stays literal inside double quotes but must become &apos; inside single quotes.
const XmpProperty Status{"Verdalis:Specimen", "Verdalis:processingStatus", "it's done"};
}  // namespace

TEST(XmpUpdate, ReplacesAddsAndKeepsEverythingElse) {
    // Before and after are whole packets, compared byte for byte; name labels a failing case.
    struct Case {
        const char* name;
        std::string before;
        std::vector<XmpProperty> properties;
        std::string after;
    };
    // An opening Description that already declares dwc, reused by the cases where no declaration
    // may be added.
    const std::string head = "<rdf:Description rdf:about=\"\" " + DwcDecl + ">\n";
    // Text the update adds ends in \r\n while existing lines keep their \n, so expected packets
    // mix line ends. A new declaration is appended to the opening tag with a space before its
    // closing >.
    const Case cases[] = {
        {"own packet: value replaced, attribute joins its group, new group with its declaration",
         Packet(head + "<dwc:Occurrence dwc:catalogNumber=\"OLD\"/>\n</rdf:Description>"),
         {Catalog, Collector, Status},
         Packet("<rdf:Description rdf:about=\"\" " + DwcDecl +
                " xmlns:Verdalis=\"https://verdalis.org/verdalis-xmp/1.0/\" >\n"
                "<dwc:Occurrence dwc:catalogNumber=\"QZX0000042\" dwc:recordedBy=\"Smith &#038; Jones\"/>\n"
                "<Verdalis:Specimen Verdalis:processingStatus=\"it's done\"/>\r\n</rdf:Description>")},
        {"a longer name is no match: countryCode stays, country is added beside it",
         Packet(head + "<dwc:dctermsLocation dwc:countryCode=\"PE\"/>\n</rdf:Description>"),
         {Country},
         Packet(head + "<dwc:dctermsLocation dwc:countryCode=\"PE\" dwc:country=\"Peru\"/>\n</rdf:Description>")},
        {"single quotes: the value is escaped for its quote",
         Packet("<rdf:Description rdf:about='' xmlns:Verdalis='https://verdalis.org/verdalis-xmp/1.0/'"
                " Verdalis:processingStatus='old'/>"),
         {Status},
         Packet("<rdf:Description rdf:about='' xmlns:Verdalis='https://verdalis.org/verdalis-xmp/1.0/'"
                " Verdalis:processingStatus='it&apos;s done'/>")},
        {"element form: text replaced, new term added as element of the resource",
         Packet("<rdf:Description rdf:about='' xmlns:dwc='http://rs.tdwg.org/dwc/index.htm'>\n"
                " <dwc:Occurrence rdf:parseType='Resource'>\n  <dwc:catalogNumber>OLD</dwc:catalogNumber>\n"
                " </dwc:Occurrence>\n</rdf:Description>"),
         {Catalog, Collector},
         Packet("<rdf:Description rdf:about='' xmlns:dwc='http://rs.tdwg.org/dwc/index.htm'>\n"
                " <dwc:Occurrence rdf:parseType='Resource'>\n  <dwc:catalogNumber>QZX0000042</dwc:catalogNumber>\n"
                " <dwc:recordedBy>Smith &#038; Jones</dwc:recordedBy>\r\n</dwc:Occurrence>\n</rdf:Description>")},
        {"several descriptions: additions go to the one that declares dwc",
         Packet("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                " <dc:format>image/jpeg</dc:format>\n</rdf:Description>\n"
                "<rdf:Description rdf:about='' xmlns:dwc='http://rs.tdwg.org/dwc/index.htm'>\n</rdf:Description>"),
         {Country},
         Packet("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                " <dc:format>image/jpeg</dc:format>\n</rdf:Description>\n"
                "<rdf:Description rdf:about='' xmlns:dwc='http://rs.tdwg.org/dwc/index.htm'>\n"
                "<dwc:dctermsLocation dwc:country=\"Peru\"/>\r\n</rdf:Description>")},
        {"the term in a comment or inside another value is no property",
         Packet("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                "<!-- dwc:country=\"x\" --><dc:title>dwc:country=\"Chile\"</dc:title></rdf:Description>"),
         {Country},
         Packet("<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' " + DwcDecl + " >"
                "<!-- dwc:country=\"x\" --><dc:title>dwc:country=\"Chile\"</dc:title>"
                "<dwc:dctermsLocation dwc:country=\"Peru\"/>\r\n</rdf:Description>")},
        {"a prefix declared further up is not declared again",
         "<x:xmpmeta xmlns:x='adobe:ns:meta/' xmlns:dwc='http://rs.tdwg.org/dwc/index.htm'>" + Rdf +
             "<rdf:Description rdf:about=''></rdf:Description></rdf:RDF></x:xmpmeta>",
         {Country},
         "<x:xmpmeta xmlns:x='adobe:ns:meta/' xmlns:dwc='http://rs.tdwg.org/dwc/index.htm'>" + Rdf +
             "<rdf:Description rdf:about=''><dwc:dctermsLocation dwc:country=\"Peru\"/>\r\n"
             "</rdf:Description></rdf:RDF></x:xmpmeta>"},
        {"no description at all: an empty one of ours is added first",
         Packet(""),
         {Catalog},
         [] {
             // Drops the last 20 characters of EmptyDescriptionBlock, the length of
             // "</rdf:Description>\r\n". The new element goes inside the block, and that closing
             // tag is then put back after it.
             std::string p = Packet("");
             p.insert(p.find("</rdf:RDF>"), EmptyDescriptionBlock().substr(0, EmptyDescriptionBlock().size() - 20) +
                                                "<dwc:Occurrence dwc:catalogNumber=\"QZX0000042\"/>\r\n"
                                                "</rdf:Description>\r\n");
             return p;
         }()},
    };
    for (const Case& c : cases) {
        const XmpEditResult r = Update(c.before, c.properties);
        // Stops at the first refused case, whose bytes would be empty and make the comparison
        // meaningless.
        ASSERT_TRUE(r.ok) << c.name << ": " << r.failure;
        // Notes mark skipped properties, so none may appear when every property could be written.
        EXPECT_TRUE(r.notes.empty()) << c.name;
        EXPECT_EQ(r.bytes, c.after) << c.name;
    }
}

TEST(XmpUpdate, UnsafeFormsAreLeftAloneAndNoted) {
    // dwc:country holds a language alternative and dwc:Occurrence is a reference through
    // rdf:resource, so neither can take a plain value or a new child.
    const std::string before = Packet(
        "<rdf:Description rdf:about='' xmlns:dwc='http://rs.tdwg.org/dwc/index.htm'>"
        "<dwc:country><rdf:Alt><rdf:li xml:lang='x-default'>Chile</rdf:li></rdf:Alt></dwc:country>"
        "<dwc:Occurrence rdf:resource='urn:occurrence:7'/>"
        "</rdf:Description>");
    const XmpEditResult r = Update(before, {Country, Collector});
    ASSERT_TRUE(r.ok) << r.failure;
    // Skipping is not failure: the edit succeeds and returns the packet byte-identical.
    EXPECT_EQ(r.bytes, before);
    // One note per skipped property, in the order the properties were given.
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_NE(r.notes[0].find("dwc:country"), std::string::npos);
    EXPECT_NE(r.notes[1].find("dwc:recordedBy"), std::string::npos);
}

TEST(XmpUpdate, TextThatIsNotWellFormedIsRefused) {
    // Each text breaks one rule: end tag case differs, a duplicate attribute, a raw < in a value,
    // an undeclared entity, no rdf:RDF, an internal DTD, or no markup at all.
    const std::string cases[] = {
        Packet("<rdf:Description rdf:about=''><dwc:country>Peru</dwc:Country></rdf:Description>"),
        Packet("<rdf:Description rdf:about='' a='1' a='2'></rdf:Description>"),
        Packet("<rdf:Description rdf:about='<'></rdf:Description>"),
        Packet("<rdf:Description>&nbsp;</rdf:Description>"),
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:Description/></x:xmpmeta>",  // no rdf:RDF
        "<!DOCTYPE x [<!ENTITY e 'boom'>]>" + Packet(""),
        "no markup at all",
    };
    for (const std::string& c : cases) {
        // Calls UpdateXmpText directly, as a refusal leaves nothing to scan.
        const XmpEditResult r = UpdateXmpText(c, {Catalog});
        EXPECT_FALSE(r.ok) << c;
        EXPECT_EQ(r.failure, NotStandardXmp) << c;
        EXPECT_TRUE(r.bytes.empty());
    }
}

namespace {
// A JPEG whose XMP segment holds `packet`.
std::string JpegWithPacket(const std::string& packet) {
    // The payload is the XMP signature followed by the packet, put in an APP1 (0xE1) segment after
    // the JPEG's first segment.
    return InsertSegmentAfterFirst(MakeJpeg({}), 0xE1, std::string(XmpSignature()) + packet);
}
}  // namespace

TEST(XmpUpdate, PaddingAbsorbsGrowthAndTheCapHolds) {
    const std::string body = Packet("<rdf:Description rdf:about=\"\" " + DwcDecl +
                                    "><dwc:Occurrence dwc:catalogNumber=\"OLD\"/></rdf:Description>");
    // Padding is inserted just before the end instruction as spaces plus one newline, so
    // withPadding(n) adds n + 1 bytes.
    const std::size_t endAt = body.rfind("<?xpacket end");
    auto withPadding = [&](std::size_t padding) {
        std::string p = body;
        p.insert(endAt, std::string(padding, ' ') + "\n");
        return p;
    };
    const std::string longValue(3000, 'x');

    // Ample padding: the segment keeps its size, growing or shrinking.
    for (const std::string& value : {std::string("QZX0000042-long-enough-to-grow"), std::string("Q")}) {
        const std::string jpeg = JpegWithPacket(withPadding(2000));
        const XmpEditResult r = UpdateJpegXmp(jpeg, {{"dwc:Occurrence", "dwc:catalogNumber", value}});
        ASSERT_TRUE(r.ok) << r.failure;
        EXPECT_EQ(r.bytes.size(), jpeg.size()) << value;
        // Every byte outside the XMP segment must be untouched.
        EXPECT_EQ(WithoutXmpSegment(r.bytes), WithoutXmpSegment(jpeg));
    }

    // Near 64 KB: growth fits only through the padding; beyond it nothing changes.
    const std::size_t fixed = XmpSignature().size() + withPadding(0).size();
    const std::string nearCap = JpegWithPacket(withPadding(MaxSegmentPayload - fixed));
    ASSERT_EQ(GetXMP(nearCap).size(), MaxSegmentPayload);
    // Replacing OLD with 3000 x's grows the text by 2997 bytes, all taken from the padding, so the
    // payload stays at the cap.
    const XmpEditResult fits = UpdateJpegXmp(nearCap, {{"dwc:Occurrence", "dwc:catalogNumber", longValue}});
    ASSERT_TRUE(fits.ok) << fits.failure;
    EXPECT_EQ(GetXMP(fits.bytes).size(), MaxSegmentPayload);
    // The edited file must still walk as a sequence of JPEG segments.
    EXPECT_TRUE(WalkJpegSegments(fits.bytes));

    // A value of MaxSegmentPayload bytes cannot fit whatever the padding, so the edit fails with
    // no output.
    const XmpEditResult tooBig =
        UpdateJpegXmp(nearCap, {{"dwc:Occurrence", "dwc:catalogNumber", std::string(MaxSegmentPayload, 'y')}});
    EXPECT_FALSE(tooBig.ok);
    EXPECT_TRUE(tooBig.bytes.empty());

    // With one byte of padding a packet at the cap can grow by one byte, no more.
    std::string atCap = body;
    // Spaces go before </x:xmpmeta>, not before the end instruction. They fill the payload to
    // exactly the cap, leaving the single newline before the end instruction as the only padding.
    atCap.insert(body.find("</x:xmpmeta>"), std::string(MaxSegmentPayload - XmpSignature().size() - body.size(), ' '));
    // OLD22 is two bytes longer than OLD, more than the one byte of padding.
    EXPECT_FALSE(UpdateJpegXmp(JpegWithPacket(atCap), {{"dwc:Occurrence", "dwc:catalogNumber", "OLD22"}}).ok);
    // NEW is as long as OLD and needs no padding.
    EXPECT_TRUE(UpdateJpegXmp(JpegWithPacket(atCap), {{"dwc:Occurrence", "dwc:catalogNumber", "NEW"}}).ok);
}
