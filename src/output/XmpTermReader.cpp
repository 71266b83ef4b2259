/*
 * Finds one property's value by scanning the packet into an element tree and searching only
 * beneath the direct rdf:Description children of the first rdf:RDF, the places the updater edits.
 * Elements are visited in document order; on each one an attribute match is tried before the
 * element's own name, and the first hit is returned after entity decoding and UTF-8 repair. With
 * no rdf:RDF there are no Descriptions, so the result is nothing.
 */
#include "XmpTermReader.h"

#include "JpegSegments.h"
#include "XmlScan.h"
#include "XmlText.h"
#include "XmpLayout.h"

std::optional<std::string> ReadXmpTerm(std::string_view packet, std::string_view term) {
    // Offsets in the scan are relative to this trimmed view, so the substr calls below must use
    // the same packet.
    if (packet.substr(0, XmpSignature().size()) == XmpSignature()) packet.remove_prefix(XmpSignature().size());
    const XmlDocument doc = ScanXml(packet);
    if (!doc.wellFormed) return std::nullopt;
    const std::string_view termUri = NamespaceUriOf(PrefixPart(term));
    // The Descriptions of the first rdf:RDF, the ones the updater writes to.
    int rdf = -1;
    for (std::size_t i = 0; i < doc.elements.size() && rdf < 0; ++i)
        if (doc.elements[i].is(RdfNamespaceUri, "RDF")) rdf = static_cast<int>(i);
    std::vector<int> descriptions;
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
        const XmlElement& e = doc.elements[i];
        if (e.is(RdfNamespaceUri, "Description") && rdf >= 0 && e.parent == rdf) descriptions.push_back(static_cast<int>(i));
    }
    for (std::size_t i = 0; i < doc.elements.size(); ++i) {
        bool inside = false;
        for (int d : descriptions) inside = inside || doc.within(static_cast<int>(i), d);
        if (!inside) continue;
        const XmlElement& e = doc.elements[i];
        if (const XmlAttribute* a = AttributeNamed(e, termUri, term))
            return SanitizeUtf8(DecodeXmlText(packet.substr(a->valueBegin, a->valueEnd - a->valueBegin)));
        if (NameIs(e, termUri, term)) {
            if (e.selfClosing || e.hasChildMarkup) return std::nullopt;
            return SanitizeUtf8(DecodeXmlText(packet.substr(e.contentBegin, e.contentEnd - e.contentBegin)));
        }
    }
    return std::nullopt;
}
