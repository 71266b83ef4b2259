/*
 * Assembles the fixed text of a new XMP packet from constant lines: the APP1 form opens with the
 * JPEG XMP signature and an xpacket begin line, the sidecar form with an XML declaration, and both
 * share the x:xmpmeta and rdf:RDF lines. BuildFieldElements supplies the middle and closes the
 * single Description, so each Build function joins header, elements and trailer in that order. The
 * namespace helpers serve the updater, which must reuse these same addresses when it extends
 * packets.
 */
#include "XmpLayout.h"

#include "JpegSegments.h"
#include "XmlText.h"

namespace {
constexpr std::string_view XpacketBeginLine = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n";
constexpr std::string_view XmpMetaLine =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 5.4-c002 1.000000, "
    "0000/00/00-00:00:00 \">\r\n";
constexpr std::string_view RdfLine = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\r\n";
constexpr std::string_view DescriptionEndLine = "</rdf:Description>\r\n";

// Declares the dc, dwc and second prefix on the Description, so the group elements written inside
// it need no declarations of their own; the sidecar line below differs only in attribute order.
std::string App1DescriptionStartLine() {
    std::string line = "<rdf:Description rdf:about = \"\" xmlns:dc=\"image/jpeg\" xmlns:dwc=\"";
    line += DwcNamespaceUri;
    line += "\" xmlns:Verdalis=\"";
    line += VerdalisNamespaceUri;
    line += "\">\r\n";
    return line;
}

std::string SidecarDescriptionStartLine() {
    std::string line = "<rdf:Description rdf:about = \"\" xmlns:dwc=\"";
    line += DwcNamespaceUri;
    line += "\" xmlns:Verdalis=\"";
    line += VerdalisNamespaceUri;
    line += "\" xmlns:dc=\"image/jpeg\">\r\n";
    return line;
}
}  // namespace

std::string XmpApp1Header() {
    std::string header(XmpSignature());
    header += XpacketBeginLine;
    header += XmpMetaLine;
    header += RdfLine;
    header += App1DescriptionStartLine();
    return header;
}

std::string_view XmpApp1Trailer() {
    // The spaces after </x:xmpmeta> are padding: the updater's AdjustPadding counts the white
    // space before "<?xpacket end" and shrinks or grows it to keep the segment size.
    return "</rdf:RDF>\r\n</x:xmpmeta>          \r\n<?xpacket end=\"w\"?>";
}

std::string SidecarOpening() {
    std::string opening = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
    opening += XmpMetaLine;
    opening += RdfLine;
    return opening;
}

std::string BuildSidecarHeader() { return SidecarOpening() + SidecarDescriptionStartLine(); }

std::string_view SidecarTrailer() { return "</rdf:RDF>\r\n</x:xmpmeta>\r\n<?xpacket end=\"w\"?>"; }

std::string EmptyDescriptionBlock() { return App1DescriptionStartLine() + std::string(DescriptionEndLine); }

std::string_view NamespaceUriOf(std::string_view prefix) {
    if (prefix == "dwc") return DwcNamespaceUri;
    if (prefix == "Verdalis") return VerdalisNamespaceUri;
    return {};
}

std::string NamespaceDeclaration(std::string_view prefix) {
    const std::string_view uri = NamespaceUriOf(prefix);
    return uri.empty() ? std::string() : NamespaceDeclaration(prefix, uri);
}

std::string NamespaceDeclaration(std::string_view prefix, std::string_view uri) {
    return " xmlns:" + std::string(prefix) + "=\"" + std::string(uri) + "\" ";
}

// Example: (dwc:Occurrence, dwc:sex, "f"), (dwc:Location, dwc:country, "A&B"), (dwc:Occurrence,
// dwc:lifeStage, "adult") give <dwc:Occurrence dwc:sex="f" dwc:lifeStage="adult"/> then
// <dwc:Location dwc:country="A&#038;B"/>.
std::string BuildFieldElements(const std::vector<XmpProperty>& properties) {
    std::vector<std::string> groups;
    std::vector<std::string> attributes;
    for (const XmpProperty& p : properties) {
        const std::string value = EscapeXmlValue(p.value);
        // Testing the escaped text also drops values made only of characters the escaping removes,
        // such as a lone control character.
        if (value.empty()) continue;
        std::size_t g = 0;
        while (g < groups.size() && groups[g] != p.group) ++g;
        if (g == groups.size()) {
            groups.push_back(p.group);
            attributes.emplace_back();
        }
        attributes[g] += " " + p.term + "=\"" + value + "\"";
    }
    std::string block;
    for (std::size_t g = 0; g < groups.size(); ++g) block += "<" + groups[g] + attributes[g] + "/>\r\n";
    // The Description end tag comes from here, not from the header, so a header must always be
    // followed by this block.
    block += DescriptionEndLine;
    return block;
}

std::string BuildNewXmpPayload(const std::vector<XmpProperty>& properties) {
    return XmpApp1Header() + BuildFieldElements(properties) + std::string(XmpApp1Trailer());
}

std::string BuildNewSidecarText(const std::vector<XmpProperty>& properties) {
    return BuildSidecarHeader() + BuildFieldElements(properties) + std::string(SidecarTrailer());
}
