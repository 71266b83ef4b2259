// The bytes of new packets and sidecars, with one element per group.
#include <gtest/gtest.h>

#include "JpegSegments.h"
#include "XmlText.h"
#include "XmpLayout.h"

namespace {
// These are the namespace URIs expected in the headers and declarations below.
const std::string Dwc = "http://rs.tdwg.org/dwc/index.htm";
const std::string Platform = "https://verdalis.org/verdalis-xmp/1.0/";
}  // namespace

TEST(XmpLayout, FixedPiecesHaveTheirSizesAndBytes) {
    // 32 and 38 are the lengths of the two URIs above.
    ASSERT_EQ(DwcNamespaceUri.size(), 32u);
    ASSERT_EQ(VerdalisNamespaceUri.size(), 38u);
    const std::string header = XmpApp1Header();
    // The 408 bytes are the 29-byte signature followed by the XML opening up to the
    // rdf:Description line.
    EXPECT_EQ(header.size(), 408u);
    // The signature ends in a NUL, so it is compared with an explicit length of 29.
    EXPECT_EQ(header.substr(0, 29), std::string("http://ns.adobe.com/xap/1.0/\0", 29));
    EXPECT_EQ(header.substr(29),
              "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n"
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 5.4-c002 1.000000, "
              "0000/00/00-00:00:00 \">\r\n"
              "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n"
              "<rdf:Description rdf:about = \"\" xmlns:dc=\"image/jpeg\" xmlns:dwc=\"" + Dwc +
                  "\" xmlns:Verdalis=\"" + Platform + "\">\r\n");
    // The ten spaces after the closing tag are padding that an update can grow into.
    EXPECT_EQ(XmpApp1Trailer(), "</rdf:RDF>\r\n</x:xmpmeta>          \r\n<?xpacket end=\"w\"?>");
    EXPECT_EQ(XmpApp1Trailer().size(), 55u);
    EXPECT_EQ(BuildSidecarHeader().size(), 367u);
    // From offset 210 on comes the sidecar's Description line, which declares the namespaces in a
    // different order from the packet.
    EXPECT_EQ(BuildSidecarHeader().substr(210),
              "<rdf:Description rdf:about = \"\" xmlns:dwc=\"" + Dwc + "\" xmlns:Verdalis=\"" + Platform +
                  "\" xmlns:dc=\"image/jpeg\">\r\n");
    EXPECT_EQ(SidecarTrailer().size(), 45u);
    EXPECT_EQ(EmptyDescriptionBlock().size(), 177u);
    // Declarations carry a blank on both sides. dc gets none at all because its prefix is already
    // declared in the header.
    EXPECT_EQ(NamespaceDeclaration("dwc"), " xmlns:dwc=\"" + Dwc + "\" ");
    // 19 is the fixed text around the URI: " xmlns:Verdalis=\"" (17) plus "\" " (2).
    EXPECT_EQ(NamespaceDeclaration("Verdalis").size(), 19u + 38u);
    EXPECT_EQ(NamespaceDeclaration("dc"), "");
}

TEST(XmpLayout, EmptySpecimenGivesTheFixedPacketAndSidecar) {
    const std::string payload = BuildNewXmpPayload({});
    // 483 = 408 header + 20 for "</rdf:Description>\r\n" + 55 trailer.
    EXPECT_EQ(payload.size(), 483u);
    EXPECT_EQ(payload, XmpApp1Header() + "</rdf:Description>\r\n" + std::string(XmpApp1Trailer()));
    // 432 = 367 + 20 + 45. A property whose value is empty adds no bytes.
    EXPECT_EQ(BuildNewSidecarText({}).size(), 432u);
    EXPECT_EQ(BuildNewSidecarText({{"dwc:Occurrence", "dwc:catalogNumber", ""}}).size(), 432u);
}

// Properties are grouped into one element per group, in the order of each group's first non-empty
// value. A later Occurrence property still joins the Occurrence element that came before Taxon.
TEST(XmpLayout, OneElementPerGroupInOrderOfFirstValue) {
    const std::vector<XmpProperty> properties = {
        {"dwc:Occurrence", "dwc:catalogNumber", "QZX0000123"},
        {"dwc:Occurrence", "dwc:otherCatalogNumbers", ""},  // empty: no attribute
        {"dwc:Occurrence", "dwc:recordedBy", "A. Smith"},
        {"dwc:Taxon", "dwc:scientificName", "Usnea florida"},
        {"dwc:Occurrence", "dwc:AssociatedTaxa", "Quercus"},
        {"Verdalis:Specimen", "Verdalis:processingStatus", "done"},
    };
    // The block ends with the closing rdf:Description, so header + block + trailer make the whole
    // payload.
    const std::string block = BuildFieldElements(properties);
    EXPECT_EQ(block,
              "<dwc:Occurrence dwc:catalogNumber=\"QZX0000123\" dwc:recordedBy=\"A. Smith\" "
              "dwc:AssociatedTaxa=\"Quercus\"/>\r\n"
              "<dwc:Taxon dwc:scientificName=\"Usnea florida\"/>\r\n"
              "<Verdalis:Specimen Verdalis:processingStatus=\"done\"/>\r\n"
              "</rdf:Description>\r\n");
    const std::string payload = BuildNewXmpPayload(properties);
    EXPECT_EQ(payload.size(), 408u + block.size() + 55u);
    // The segment is FF E1 followed by a big-endian length. The length counts its own two bytes
    // plus the payload.
    const std::string segment = MakeApp1Segment(payload);
    EXPECT_EQ(static_cast<unsigned char>(segment[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(segment[1]), 0xE1);
    EXPECT_EQ((static_cast<unsigned char>(segment[2]) << 8) | static_cast<unsigned char>(segment[3]),
              static_cast<int>(payload.size() + 2));
}

TEST(XmpLayout, OnlyCatalogNumberGivesOneLine) {
    const std::string payload = BuildNewXmpPayload({{"dwc:Occurrence", "dwc:catalogNumber", "QZX0000001"}});
    const std::string line = "<dwc:Occurrence dwc:catalogNumber=\"QZX0000001\"/>\r\n";
    EXPECT_EQ(payload, XmpApp1Header() + line + "</rdf:Description>\r\n" + std::string(XmpApp1Trailer()));
    // The sizes are 408 header, one element line, 20 for the closing Description and 55 trailer.
    EXPECT_EQ(payload.size(), 408u + line.size() + 20u + 55u);
}

TEST(XmpLayout, ValuesAreEscapedForXml) {
    struct Case {
        std::string value;
        char quote;
        std::string escaped;
    };
    // With quote '"', a '"' in the value becomes an apostrophe. With '\'', apostrophes are escaped
    // as &apos;. A 0 quote escapes neither here.
    const Case cases[] = {
        {"Smith & Jones", '"', "Smith &#038; Jones"},
        {"A & B & C", '"', "A &#038; B &#038; C"},
        {"R&D", '"', "R&#038;D"},
        {"a<b>c", '"', "a&lt;b&gt;c"},
        {"say \"hi\"", '"', "say 'hi'"},
        {"it's", '"', "it's"},
        {"it's", '\'', "it&apos;s"},
        // Inside single quotes the apostrophe that stands for a double quote is escaped too.
        {"say \"hi\"", '\'', "say &apos;hi&apos;"},
        // Attribute normalisation would turn a literal TAB, CR or LF into a blank; DEL is no text.
        {"tab\there\x01\x1f\r\n" "end\x7f", '"', "tab&#9;here&#13;&#10;end"},
        {"line\nbreak", 0, "line&#10;break"},
        {"K\xC3\xB6ln \xE2\x80\x93 \xF0\x9F\x8C\xBF", '"', "K\xC3\xB6ln \xE2\x80\x93 \xF0\x9F\x8C\xBF"},
        {"bad \xC3 byte", '"', "bad \xEF\xBF\xBD byte"},
        // XML has no place for U+FFFE, U+FFFF or a surrogate (a lone half of a UTF-16 pair).
        {"tab\xEF\xBF\xBE|\xEF\xBF\xBF|\xED\xA0\x80|\xED\xBF\xBF|\xEF\xBF\xBD\xEE\x80\x80", '"', "tab||||\xEF\xBF\xBD\xEE\x80\x80"},
        {"a=b", '"', "a=b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeXmlValue(c.value, c.quote), c.escaped) << c.value;
        // Cases starting with "bad" or "tab", and those holding a '"', change their text on
        // purpose, so they are left out of the round trip.
        const bool lossless =
            c.value.rfind("bad", 0) != 0 && c.value.rfind("tab", 0) != 0 && c.value.find('"') == std::string::npos;
        // What XML readers take from an attribute or element: its text with references decoded.
        if (lossless) {
            EXPECT_EQ(DecodeXmlText(EscapeXmlValue(c.value, c.quote)), c.value) << c.value;
        }
    }
}

TEST(XmpLayout, DecodingTakesEntitiesAndCharacterReferences) {
    // Both &amp; and &AMP; decode to '&', and decimal and hex references decode to UTF-8.
    EXPECT_EQ(DecodeXmlText("a &amp; b &AMP; c &lt;&gt;&quot;&apos; &#038; &#x41;&#233;"),
              "a & b & c <>\"' & A\xC3\xA9");
    // An unknown entity, a reference to 0 or to a surrogate, and a bare '&' are all kept as they
    // were.
    EXPECT_EQ(DecodeXmlText("&unknown; &#0; &#xD800; & ;"), "&unknown; &#0; &#xD800; & ;");
}
