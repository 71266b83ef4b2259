#pragma once
// A small well-formedness scanner for XMP packets and sidecars: elements with their
// attributes and byte offsets, so that edits can splice exact spans. It is no validating
// parser: it accepts what an XMP packet holds (declarations, processing instructions,
// comments, CDATA, elements) and refuses anything that is not well-formed, such as a
// mismatched end tag, a "<" in an attribute value or an unknown entity. No I/O here.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct XmlAttribute {
    std::string name;
    std::size_t valueBegin = 0;  // first byte after the opening quote
    std::size_t valueEnd = 0;    // the closing quote
    char quote = '"';
};

struct XmlElement {
    std::string name;
    int parent = -1;                // index into XmlDocument::elements, -1 at the top
    std::size_t tagBegin = 0;       // the "<" of the start tag
    std::size_t tagClose = 0;       // the "/>" or ">" that ends the start tag
    bool selfClosing = false;
    std::size_t contentBegin = 0;   // after the start tag
    std::size_t contentEnd = 0;     // the "<" of the end tag (== contentBegin when self-closing)
    bool hasChildMarkup = false;    // content holds elements, comments, CDATA or instructions
    std::vector<XmlAttribute> attributes;

    const XmlAttribute* attribute(std::string_view attributeName) const;
};

struct XmlDocument {
    bool wellFormed = false;
    std::vector<XmlElement> elements;  // in document order

    // True when element `index` is `ancestor` or lies inside it.
    bool within(int index, int ancestor) const;
};

XmlDocument ScanXml(std::string_view text);
