/*
 * Edits existing XMP text in place so that it carries the given properties, touching only the
 * bytes that must change. UpdateXmpText scans the text, PacketEditor locates the first rdf:RDF and
 * its Descriptions and plans Edit splices: replace a value, extend an existing group element, or
 * append new group elements and any namespace declarations they need. ApplyEdits then splices them
 * from the end, and the result is rescanned. The JPEG functions wrap this for an APP1 segment,
 * using the trailing padding to keep the packet's size where possible.
 */
#include "XmpUpdate.h"

#include <algorithm>

#include "JpegSegments.h"
#include "XmlScan.h"
#include "XmlText.h"

namespace {

// A splice: erase that many bytes at offset, then insert; order breaks ties between edits at one
// offset so they land in planning sequence.
struct Edit {
    std::size_t offset;
    std::size_t erase;
    std::string insert;
    int order;
};

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string AttributeValue(std::string_view text, const XmlAttribute* a) {
    return a ? std::string(text.substr(a->valueBegin, a->valueEnd - a->valueBegin)) : std::string{};
}

// Edits are planned against the unchanged text, so applying them from the last offset backward
// keeps every earlier offset valid. Overlaps are refused, e.g. offset 10 erasing 5 before an edit
// at 12 fails (10 + 5 > 12). Zero-length inserts at one offset are allowed: applied in reverse,
// the higher order goes in first and the lower one in front of it, so the text reads in planning
// order.
bool ApplyEdits(std::string& text, std::vector<Edit> edits) {
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
    });
    for (std::size_t i = 0; i + 1 < edits.size(); ++i)
        if (edits[i].offset + edits[i].erase > edits[i + 1].offset) return false;
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) text.replace(it->offset, it->erase, it->insert);
    return true;
}

XmpEditResult Failure(std::string why) {
    XmpEditResult r;
    r.failure = std::move(why);
    return r;
}

// Where the properties go in one scanned text; false (with the reason) when it cannot be edited.
// Our elements and attributes are found by namespace, whatever prefix the text gives it.
class PacketEditor {
public:
    // Holds references only: text and doc must outlive the editor, and doc must be the scan of
    // exactly this text, since every offset comes from it.
    PacketEditor(std::string_view text, const XmlDocument& doc) : text_(text), doc_(doc) {}

    // Index of the first rdf:RDF in document order; -1 until locate finds one.
    int rdf = -1;
    // Only direct rdf:Description children of that rdf:RDF; nested Descriptions are not listed.
    std::vector<int> descriptions;
    int target = -1;  // the Description that receives new group elements
    bool needsDescription = false;  // new group elements but no Description to put them in

    // False only when there is no rdf:RDF. The target is the first non-self-closing Description,
    // overridden by the first one declaring the dwc or other namespace of ours; self-closing ones
    // are skipped since new elements need content to go into. With only self-closing Descriptions
    // target stays -1.
    bool locate() {
        for (std::size_t i = 0; i < doc_.elements.size(); ++i)
            if (doc_.elements[i].is(RdfNamespaceUri, "RDF")) {
                rdf = static_cast<int>(i);
                break;
            }
        if (rdf < 0) return false;
        for (std::size_t i = 0; i < doc_.elements.size(); ++i)
            if (doc_.elements[i].parent == rdf && doc_.elements[i].is(RdfNamespaceUri, "Description"))
                descriptions.push_back(static_cast<int>(i));
        for (int d : descriptions) {
            const XmlElement& e = doc_.elements[d];
            if (e.selfClosing) continue;
            if (target < 0) target = d;
            if (DeclaresOurNamespace(e)) {
                target = d;
                break;
            }
        }
        return true;
    }

    // The first listed Description for which doc_.within holds, or -1; replaceExisting uses it to
    // ignore everything outside the top-level Descriptions.
    int descriptionOf(int element) const {
        for (int d : descriptions)
            if (doc_.within(element, d)) return d;
        return -1;
    }

    // Applies every property; returns the edits, notes for properties left alone.
    std::vector<Edit> plan(const std::vector<XmpProperty>& properties, std::vector<std::string>& notes) {
        // Each property is first tried as an existing term; the rest are grouped by group name in
        // first-seen order, so each group gets one element or one insert.
        std::vector<Edit> edits;
        std::vector<std::string> groups;
        std::vector<std::vector<const XmpProperty*>> pending;
        for (const XmpProperty& p : properties) {
            if (!replaceExisting(p, edits, notes)) {
                auto g = std::find(groups.begin(), groups.end(), p.group);
                if (g == groups.end()) {
                    groups.push_back(p.group);
                    pending.emplace_back();
                    g = groups.end() - 1;
                }
                pending[g - groups.begin()].push_back(&p);
            }
        }
        std::string newElements;
        for (std::size_t g = 0; g < groups.size(); ++g) addToGroup(groups[g], pending[g], edits, newElements, notes);
        // Any group lacking a Description discards the whole plan; the caller must test
        // needsDescription, because an empty result alone can also mean nothing to do.
        if (needsDescription) return {};
        // All new group elements go in as one insert at the target's contentEnd, after whatever it
        // already holds.
        if (!newElements.empty()) edits.push_back({doc_.elements[target].contentEnd, 0, newElements, order_++});
        // Declarations are planned last, so at a shared tag-close offset they follow the
        // attributes inserted there.
        for (const Declaration& d : declarations_)
            edits.push_back({doc_.elements[d.element].tagClose, 0, NamespaceDeclaration(d.prefix, d.uri), order_++});
        return edits;
    }

private:
    struct Declaration {
        int element;
        std::string prefix;
        std::string uri;
    };

    static bool DeclaresOurNamespace(const XmlElement& e) {
        for (const auto& [prefix, uri] : e.declarations)
            if (uri == DwcNamespaceUri || uri == VerdalisNamespaceUri) return true;
        return false;
    }

    // True when the term was found (replaced, or left alone with a note).
    bool replaceExisting(const XmpProperty& p, std::vector<Edit>& edits, std::vector<std::string>& notes) {
        const std::string_view uri = NamespaceUriOf(PrefixPart(p.term));
        for (std::size_t i = 0; i < doc_.elements.size(); ++i) {
            const int index = static_cast<int>(i);
            const XmlElement& e = doc_.elements[i];
            if (descriptionOf(index) < 0) continue;
            if (const XmlAttribute* a = AttributeNamed(e, uri, p.term)) {
                // Escaped for the attribute's own quote, so inside single quotes an apostrophe
                // becomes &apos; while a double quote becomes an apostrophe.
                edits.push_back({a->valueBegin, a->valueEnd - a->valueBegin, EscapeXmlValue(p.value, a->quote), order_++});
                return true;
            }
            if (NameIs(e, uri, p.term)) {
                // A structured value (empty element, child markup, rdf:resource or rdf:parseType)
                // is left alone but still counts as found, so no second copy is added elsewhere.
                if (e.selfClosing || e.hasChildMarkup || e.attribute(RdfNamespaceUri, "resource") ||
                    e.attribute(RdfNamespaceUri, "parseType")) {
                    notes.push_back(p.term + " is not plain text in the existing XMP; left as it was");
                } else {
                    // Quote 0 escapes for element text; the whole old content between the tags is
                    // replaced.
                    edits.push_back({e.contentBegin, e.contentEnd - e.contentBegin, EscapeXmlValue(p.value, 0), order_++});
                }
                return true;
            }
        }
        return false;
    }

    // The one rdf:Description that an element holds as its value, with nothing else beside it
    // but blanks: <dwc:Occurrence><rdf:Description .../></dwc:Occurrence>. -1 when there is none.
    int innerDescription(int element) const {
        const XmlElement& e = doc_.elements[element];
        int inner = -1;
        // Children are found by walking forward from element + 1 while doc_.within holds, which
        // relies on descendants directly following their ancestor in document order.
        for (std::size_t i = element + 1; i < doc_.elements.size() && doc_.within(static_cast<int>(i), element); ++i) {
            if (doc_.elements[i].parent != element) continue;
            if (inner >= 0 || !doc_.elements[i].is(RdfNamespaceUri, "Description")) return -1;
            inner = static_cast<int>(i);
        }
        if (inner < 0) return -1;
        const XmlElement& d = doc_.elements[inner];
        // after is the first byte past the inner Description; for <a> <rdf:Description x="1"/>
        // </a> only spaces lie on either side, so it is taken.
        const std::size_t after = d.selfClosing ? d.contentEnd : text_.find('>', d.contentEnd) + 1;
        if (!IsBlank(text_.substr(e.contentBegin, d.tagBegin - e.contentBegin)) ||
            !IsBlank(text_.substr(after, e.contentEnd - after)))
            return -1;
        return inner;
    }

    void addToGroup(const std::string& group, const std::vector<const XmpProperty*>& properties,
                    std::vector<Edit>& edits, std::string& newElements, std::vector<std::string>& notes) {
        const std::string_view groupUri = NamespaceUriOf(PrefixPart(group));
        int element = -1;
        for (std::size_t i = 0; i < doc_.elements.size() && element < 0; ++i) {
            const XmlElement& e = doc_.elements[i];
            // Only a group element that is a direct child of a top-level Description counts; a
            // deeper one of the same name is ignored.
            if (NameIs(e, groupUri, group) && std::find(descriptions.begin(), descriptions.end(), e.parent) != descriptions.end())
                element = static_cast<int>(i);
        }
        if (element < 0) {
            if (target < 0) {
                needsDescription = true;  // a Description of ours comes first
                return;
            }
            // A new group element carries all its properties as attributes, e.g. <dwc:Location
            // dwc:country="X"/>, spelt through nameAt so the target's own prefixes are used.
            std::string line = "<" + nameAt(target, group);
            for (const XmpProperty* p : properties)
                line += " " + nameAt(target, p->term) + "=\"" + EscapeXmlValue(p->value) + "\"";
            newElements += line + "/>\r\n";
            return;
        }
        // The properties go onto the group's own element, or onto the Description it holds.
        int holder = element;
        if (const int inner = innerDescription(element); inner >= 0) holder = inner;
        const XmlElement& e = doc_.elements[holder];
        const std::string parseType = AttributeValue(text_, e.attribute(RdfNamespaceUri, "parseType"));
        const std::string_view content = text_.substr(e.contentBegin, e.contentEnd - e.contentBegin);
        const bool describes = holder != element;
        std::string insert;
        std::size_t at;
        // Three forms: a parseType="Resource" holder, or a wrapped Description already holding
        // child markup, takes child elements at its content end; a plain empty or blank holder
        // without rdf:resource takes attributes at its tag close; anything else gets one note per
        // property and no edit.
        if (!e.selfClosing && (parseType == "Resource" || (describes && e.hasChildMarkup))) {
            for (const XmpProperty* p : properties) {
                const std::string name = nameAt(holder, p->term);
                insert += "<" + name + ">" + EscapeXmlValue(p->value, 0) + "</" + name + ">\r\n";
            }
            at = e.contentEnd;
        } else if (parseType.empty() && !e.attribute(RdfNamespaceUri, "resource") && (e.selfClosing || IsBlank(content))) {
            for (const XmpProperty* p : properties)
                insert += " " + nameAt(holder, p->term) + "=\"" + EscapeXmlValue(p->value) + "\"";
            at = e.tagClose;
        } else {
            for (const XmpProperty* p : properties)
                notes.push_back(p->term + " not added: " + group + " has a form that cannot be extended safely");
            return;
        }
        edits.push_back({at, 0, insert, order_++});
    }

    // How `name` ("dwc:country") is spelt at the element: with a prefix the element already has
    // for its namespace, else with one declared on the element: the name's own prefix when it is
    // free there, otherwise a fresh one, so that no prefix ever stands for two namespaces at once.
    std::string nameAt(int element, std::string_view name) {
        const std::string_view uri = NamespaceUriOf(PrefixPart(name));
        // Terms outside our namespaces are written as spelt, with no declaration.
        if (uri.empty()) return std::string(name);
        const std::string local(LocalPart(name));
        if (const auto prefix = doc_.prefixOf(element, uri)) return *prefix + ":" + local;
        // A pending declaration on this element is reused, so two properties never declare one
        // namespace twice there.
        for (const Declaration& d : declarations_)
            if (d.element == element && d.uri == uri) return d.prefix + ":" + local;
        const std::string wanted(PrefixPart(name));
        std::string prefix = wanted;
        // If the name's prefix is taken, dwc1, dwc2 and so on are tried until prefixFree accepts
        // one.
        for (int n = 1; !prefixFree(element, prefix, uri); ++n) prefix = wanted + std::to_string(n);
        declarations_.push_back({element, prefix, std::string(uri)});
        return prefix + ":" + local;
    }

    // Free: not in scope at the element, and standing for no other namespace anywhere in the
    // text, so that readers which keep one namespace per prefix are not confused either.
    bool prefixFree(int element, const std::string& prefix, std::string_view uri) const {
        if (doc_.namespaceOf(element, prefix)) return false;
        for (const XmlElement& e : doc_.elements)
            for (const auto& [declared, declaredUri] : e.declarations)
                if (declared == prefix && declaredUri != uri) return false;
        for (const Declaration& d : declarations_)
            if (d.prefix == prefix && d.uri != uri) return false;
        return true;
    }

    std::string_view text_;
    const XmlDocument& doc_;
    // Rises with each planned edit, giving ApplyEdits its tie-break in planning order.
    int order_ = 0;
    // Declarations planned but not yet in the text; nameAt and prefixFree check them alongside the
    // scanned ones.
    std::vector<Declaration> declarations_;
};

// Our empty Description; without its declarations when the text gives one of their prefixes
// another namespace: the properties added to it then declare prefixes of their own.
std::string EmptyDescriptionFor(const XmlDocument& doc) {
    for (const XmlElement& e : doc.elements)
        for (const auto& [prefix, uri] : e.declarations) {
            // dc is compared with the address the APP1 start line gives it; a clash on any one of
            // the three prefixes drops all declarations from the new Description.
            const std::string_view ours = prefix == "dc" ? std::string_view("image/jpeg") : NamespaceUriOf(prefix);
            if (!ours.empty() && uri != ours) return "<rdf:Description rdf:about = \"\">\r\n</rdf:Description>\r\n";
        }
    return EmptyDescriptionBlock();
}

// Trailing padding: the white space right before "<?xpacket end" after the root element.
void AdjustPadding(std::string& text, std::size_t oldSize) {
    const std::size_t end = text.rfind("<?xpacket end");
    if (end == std::string::npos) return;
    const std::size_t rootEnd = text.rfind('>', end);
    std::size_t start = end;
    // The bound keeps the scan from crossing the '>' before the marker; with no '>' at all it
    // stops at 0.
    while (start > 0 && start - 1 > (rootEnd == std::string::npos ? 0 : rootEnd) &&
           (text[start - 1] == ' ' || text[start - 1] == '\t' || text[start - 1] == '\r' || text[start - 1] == '\n'))
        --start;
    const std::size_t padding = end - start;
    if (padding == 0) return;
    if (text.size() > oldSize) {
        text.erase(start, std::min(padding, text.size() - oldSize));
    } else if (text.size() < oldSize) {
        text.insert(start, oldSize - text.size(), ' ');
    }
}

}  // namespace

// Properties whose escaped value is empty are dropped, so they neither overwrite nor add. Even
// with none left the text must scan well-formed and hold rdf:RDF, and is then returned unchanged.
// At most two passes: a missing Description is inserted at the end of rdf:RDF's content and the
// text rescanned, since every offset moved; needing it again, or a self-closing rdf:RDF, fails.
XmpEditResult UpdateXmpText(std::string_view original, const std::vector<XmpProperty>& all) {
    std::vector<XmpProperty> properties;
    for (const XmpProperty& p : all)
        if (!EscapeXmlValue(p.value).empty()) properties.push_back(p);

    std::string text(original);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const XmlDocument doc = ScanXml(text);
        if (!doc.wellFormed) return Failure(std::string(NotStandardXmp));
        PacketEditor editor(text, doc);
        if (!editor.locate()) return Failure(std::string(NotStandardXmp));
        if (properties.empty()) break;
        XmpEditResult result;
        const std::vector<Edit> edits = editor.plan(properties, result.notes);
        if (editor.needsDescription) {
            // No Description to add to: give the packet an empty one of ours, then start over.
            const XmlElement& rdf = doc.elements[editor.rdf];
            if (rdf.selfClosing || attempt > 0) return Failure(std::string(NotStandardXmp));
            text.insert(rdf.contentEnd, EmptyDescriptionFor(doc));
            continue;
        }
        // The spliced text is rescanned and refused when it is no longer well-formed.
        if (!ApplyEdits(text, edits) || !ScanXml(text).wellFormed) return Failure(std::string(NotStandardXmp));
        result.ok = true;
        result.bytes = std::move(text);
        return result;
    }
    XmpEditResult unchanged;
    unchanged.ok = true;
    unchanged.bytes = std::move(text);
    return unchanged;
}

XmpEditResult UpdateJpegXmp(std::string_view jpeg, const std::vector<XmpProperty>& properties) {
    const auto segments = WalkJpegSegments(jpeg);
    if (!segments) return Failure("the JPEG segment chain is broken");
    const auto index = FindXmpSegment(jpeg, *segments);
    if (!index) return Failure("the JPEG holds no XMP segment");
    const JpegSegment& segment = (*segments)[*index];
    // Only the packet after the signature is edited; the signature bytes are copied back unchanged
    // in front of it.
    const std::string_view payload = jpeg.substr(segment.payloadOffset(), segment.payloadSize());
    const std::size_t headSize = XmpSignature().size();
    const std::string_view packet = payload.substr(headSize);

    XmpEditResult result = UpdateXmpText(packet, properties);
    if (!result.ok) return result;
    // Padding is adjusted against the old packet size so the segment tends to keep its length.
    AdjustPadding(result.bytes, packet.size());
    const std::string newPayload = std::string(payload.substr(0, headSize)) + result.bytes;
    // An oversized payload fails the update outright; it is neither truncated nor split across
    // segments.
    if (newPayload.size() > MaxSegmentPayload)
        return Failure("the updated XMP packet does not fit in one JPEG segment (" + std::to_string(newPayload.size()) +
                       " bytes)");

    std::string out;
    out.reserve(jpeg.size() + newPayload.size());
    // Bytes before the segment and from its end onward are copied unchanged around the rebuilt
    // segment.
    out.append(jpeg.substr(0, segment.offset));
    out += MakeApp1Segment(newPayload);
    out.append(jpeg.substr(segment.end()));
    result.bytes = std::move(out);
    return result;
}

// payload must already start with the XMP signature, as BuildNewXmpPayload's does; the extra 4
// reserved bytes cover the marker and length a JPEG segment adds.
XmpEditResult InsertJpegXmp(std::string_view jpeg, std::string_view payload) {
    const auto segments = WalkJpegSegments(jpeg);
    if (!segments) return Failure("the JPEG segment chain is broken");
    if (payload.size() > MaxSegmentPayload)
        return Failure("the XMP packet does not fit in one JPEG segment (" + std::to_string(payload.size()) + " bytes)");
    // NewApp1Offset picks the insertion point among the walked segments; the bytes on both sides
    // are copied unchanged.
    const std::size_t at = NewApp1Offset(*segments);
    XmpEditResult result;
    result.ok = true;
    result.bytes.reserve(jpeg.size() + payload.size() + 4);
    result.bytes.append(jpeg.substr(0, at));
    result.bytes += MakeApp1Segment(payload);
    result.bytes.append(jpeg.substr(at));
    return result;
}
