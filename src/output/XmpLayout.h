#pragma once
// The bytes of the XMP this program writes: a new packet for a JPEG APP1 segment and a new
// sidecar file, and the pieces the updater inserts into existing ones. No I/O here.
#include <string>
#include <string_view>
#include <vector>

// The two namespaces of the specimen terms, each in this one place.
inline constexpr std::string_view DwcNamespaceUri = "http://rs.tdwg.org/dwc/index.htm";
inline constexpr std::string_view VerdalisNamespaceUri = "https://verdalis.org/verdalis-xmp/1.0/";

// One specimen value for the packet: element (group), attribute (term) and plain UTF-8 value.
struct XmpProperty {
    std::string group;
    std::string term;
    std::string value;
};

// Signature, xpacket begin line, x:xmpmeta line, rdf:RDF line and Description start line.
std::string XmpApp1Header();
std::string_view XmpApp1Trailer();
// XML declaration, x:xmpmeta line and rdf:RDF line: a sidecar's bytes before its Description.
std::string SidecarOpening();
// SidecarOpening and the sidecar's Description start line.
std::string BuildSidecarHeader();
std::string_view SidecarTrailer();
// The APP1 Description start line followed at once by its end line.
std::string EmptyDescriptionBlock();
// The namespace of the prefixes of our terms ("dwc", "Verdalis"); empty for any other prefix.
std::string_view NamespaceUriOf(std::string_view prefix);
// " xmlns:<prefix>=\"<address>\" " for the two prefixes of our terms; empty for any other.
std::string NamespaceDeclaration(std::string_view prefix);
// The same declaration for any prefix and address.
std::string NamespaceDeclaration(std::string_view prefix, std::string_view uri);

// One element per group, in the order of the group's first property with a value; each
// element carries the attributes of its group's properties in their order. Properties whose
// escaped value is empty get no attribute. Ends with "</rdf:Description>\r\n".
std::string BuildFieldElements(const std::vector<XmpProperty>& properties);

// Whole APP1 payload (signature included) and whole sidecar text of a new packet.
std::string BuildNewXmpPayload(const std::vector<XmpProperty>& properties);
std::string BuildNewSidecarText(const std::vector<XmpProperty>& properties);
