#pragma once
// A small well-formedness scanner for XMP packets and sidecars: elements with their
// attributes and byte offsets, so that edits can splice exact spans, and every name resolved
// to its namespace, since other programs bind the same namespace to other prefixes. It is no
// validating parser: it accepts what an XMP packet holds (declarations, processing
// instructions, comments, CDATA, elements) and refuses anything that is not well-formed, such
// as a mismatched end tag, a "<" in an attribute value, an unknown entity, a prefix that is not
// declared or one property named twice. No I/O here.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view XmlnsNamespaceUri = "http://www.w3.org/2000/xmlns/";
inline constexpr std::string_view RdfNamespaceUri = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

struct XmlAttribute {
    std::string name;
    std::string uri;    // the namespace of the name; empty for a name without prefix
    std::string local;  // the name after its prefix
    std::size_t valueBegin = 0;  // first byte after the opening quote
    std::size_t valueEnd = 0;    // the closing quote
    char quote = '"';
};

struct XmlElement {
    std::string name;
    std::string uri;    // the namespace of the name (the default namespace for a name without prefix)
    std::string local;  // the name after its prefix
    int parent = -1;                // index into XmlDocument::elements, -1 at the top
    std::size_t tagBegin = 0;       // the "<" of the start tag
    std::size_t tagClose = 0;       // the "/>" or ">" that ends the start tag
    bool selfClosing = false;
    std::size_t contentBegin = 0;   // after the start tag
    std::size_t contentEnd = 0;     // the "<" of the end tag (== contentBegin when self-closing)
    bool hasChildMarkup = false;    // content holds elements, comments, CDATA or instructions
    std::vector<XmlAttribute> attributes;
    // Prefixes ("" for the default) declared on this element, with their namespaces.
    std::vector<std::pair<std::string, std::string>> declarations;

    const XmlAttribute* attribute(std::string_view attributeName) const;
    const XmlAttribute* attribute(std::string_view namespaceUri, std::string_view localName) const;
    bool is(std::string_view namespaceUri, std::string_view localName) const {
        return uri == namespaceUri && local == localName;
    }
};

struct XmlDocument {
    bool wellFormed = false;
    std::vector<XmlElement> elements;  // in document order

    // True when element `index` is `ancestor` or lies inside it.
    bool within(int index, int ancestor) const;
    // The namespace the prefix stands for at the element; nothing when it is not declared there.
    std::optional<std::string> namespaceOf(int element, std::string_view prefix) const;
    // A prefix that stands for the namespace at the element, innermost first; nothing when none does.
    std::optional<std::string> prefixOf(int element, std::string_view namespaceUri) const;
};

XmlDocument ScanXml(std::string_view text);

// The parts of a qualified name "prefix:local": the prefix (empty without a colon) and the rest.
std::string_view PrefixPart(std::string_view qualifiedName);
std::string_view LocalPart(std::string_view qualifiedName);

// Names as callers know them: "dwc:country" with the namespace the caller gives "dwc" matches
// whatever prefix the text binds that namespace to; with no namespace given, the spelling counts.
bool NameIs(const XmlElement& element, std::string_view namespaceUri, std::string_view qualifiedName);
const XmlAttribute* AttributeNamed(const XmlElement& element, std::string_view namespaceUri,
                                   std::string_view qualifiedName);
