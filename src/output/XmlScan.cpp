/*
 * Scans XML text in one pass into a flat list of elements in document order, each with the byte
 * offsets of its tags, content and attribute values, then resolves every element and attribute
 * name to a namespace. Scanner::run walks the text with a stack of open element indices: each
 * start tag appends an element whose parent is the stack top, and each end tag must match that
 * top. A malformed construct ends the scan early, with wellFormed still false and the elements
 * read so far. Namespaces are resolved only when the whole text is read, nothing is left open and
 * there is exactly one root; wellFormed is then set from that result. The lookup helpers below
 * read the finished document.
 */
#include "XmlScan.h"

#include <algorithm>

#include "XmlText.h"

namespace {

constexpr std::string_view XmlNamespaceUri = "http://www.w3.org/XML/1998/namespace";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Any byte but white space and the listed delimiters counts, so a name runs up to the next
// delimiter; colons and the bytes of multi-byte UTF-8 characters are part of a name.
bool IsNameChar(char c) {
    return !IsSpace(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'' && c != '&' &&
           c != '?' && c != '!';
}

// One reference after "&" at text[pos]: a predefined entity or a numeric character reference.
bool ValidReference(std::string_view text, std::size_t pos, std::size_t limit, std::size_t& after) {
    // The reference must close before limit and within 12 bytes of the "&", so "&#x10FFFF;" (9
    // bytes) fits; a "&" with no such ";" is refused.
    const std::size_t semi = text.find(';', pos);
    if (semi == std::string_view::npos || semi >= limit || semi - pos > 12) return false;
    const std::string_view body = text.substr(pos + 1, semi - pos - 1);
    after = semi + 1;
    if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos") return true;
    std::uint32_t code = 0;
    // Only a lowercase "x" marks hex here, so "&#X41;" is refused, though DecodeXmlText accepts
    // it; values past U+10FFFF fail inside the parser.
    if (!ParseNumericReference(body, false, code)) return false;
    // Code points XML allows as characters: "&#0;" and "&#xFFFE;" fail, while "&#x1F600;" passes
    // because 0x1F600 is at least 0x10000.
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    return allowed;
}

// Character data between begin and end: no "<", no "]]>", every "&" a valid reference.
bool ValidCharData(std::string_view text, std::size_t begin, std::size_t end, bool attributeValue) {
    // A whole reference is skipped at once, so its digits and ";" are never checked again as plain
    // text.
    for (std::size_t i = begin; i < end;) {
        const char c = text[i];
        if (c == '<') return false;
        if (c == '&') {
            std::size_t after = 0;
            if (!ValidReference(text, i, end, after)) return false;
            i = after;
            continue;
        }
        // Attribute values may hold "]]>"; element text may not.
        if (!attributeValue && c == ']' && text.substr(i, 3) == "]]>") return false;
        ++i;
    }
    return true;
}

// Holds only a view of the text, which every helper reads by offset; the document it returns keeps
// offsets and copied names, not views.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    XmlDocument run() {
        XmlDocument doc;
        // Indices of the elements whose end tag is still awaited, innermost last.
        std::vector<int> open;
        std::size_t pos = 0;
        // Where the text since the last markup began; it is checked when the next "<" or the end
        // of the text is reached.
        std::size_t textStart = 0;
        // Top-level elements seen so far.
        int roots = 0;
        while (pos < text_.size()) {
            if (text_[pos] != '<') {
                ++pos;
                continue;
            }
            // Text since the last markup is checked before the markup at this "<" is read, so a
            // bad reference in an element's text ends the scan.
            if (!flushText(doc, open, textStart, pos)) return doc;
            if (text_.substr(pos, 4) == "<!--") {
                const std::size_t end = text_.find("-->", pos + 4);
                if (end == std::string_view::npos) return doc;
                // Comments, CDATA and instructions mark the open element as holding child markup;
                // at the top level markChild does nothing.
                markChild(doc, open);
                pos = end + 3;
            } else if (text_.substr(pos, 9) == "<![CDATA[") {
                const std::size_t end = text_.find("]]>", pos + 9);
                // CDATA outside every element ends the scan.
                if (end == std::string_view::npos || open.empty()) return doc;
                markChild(doc, open);
                pos = end + 3;
            } else if (text_.substr(pos, 2) == "<?") {
                const std::size_t end = text_.find("?>", pos + 2);
                if (end == std::string_view::npos) return doc;
                markChild(doc, open);
                pos = end + 2;
            } else if (text_.substr(pos, 2) == "<!") {
                return doc;  // document type declarations have no place in a packet
            } else if (text_.substr(pos, 2) == "</") {
                std::size_t p = pos + 2;
                const std::size_t nameBegin = p;
                while (p < text_.size() && IsNameChar(text_[p])) ++p;
                const std::string_view name = text_.substr(nameBegin, p - nameBegin);
                while (p < text_.size() && IsSpace(text_[p])) ++p;
                // An end tag may have only white space before its ">", and there must be an open
                // element for it to close.
                if (p >= text_.size() || text_[p] != '>' || open.empty()) return doc;
                XmlElement& element = doc.elements[open.back()];
                // Names compare as spelled, so "<a:x>" closed by "</b:x>" fails even when both
                // prefixes bind one namespace.
                if (element.name != name) return doc;
                // Content ends at the "<" of the end tag: in "<a>hi</a>", contentBegin is 3 and
                // contentEnd is 5.
                element.contentEnd = pos;
                open.pop_back();
                pos = p + 1;
            } else {
                // A second top-level start tag stops the scan with wellFormed false.
                if (open.empty() && ++roots > 1) return doc;
                // The index is taken before the push and the parent is marked before the stack
                // changes, so the parent is the element that was open.
                const int index = static_cast<int>(doc.elements.size());
                if (!open.empty()) markChild(doc, open);
                XmlElement element;
                element.parent = open.empty() ? -1 : open.back();
                element.tagBegin = pos;
                std::size_t p = pos + 1;
                // On a malformed start tag the element is dropped and the scan ends.
                if (!readStartTag(element, p)) return doc;
                pos = p;
                doc.elements.push_back(std::move(element));
                // A self-closing element is never pushed, so it needs no end tag and takes no
                // children.
                if (!doc.elements.back().selfClosing) open.push_back(index);
            }
            // Text restarts after each piece of markup.
            textStart = pos;
        }
        // Text after the last markup is checked the same way, and left unchecked outside the root.
        if (!flushText(doc, open, textStart, pos)) return doc;
        doc.wellFormed = open.empty() && roots == 1 && resolveNamespaces(doc);
        return doc;
    }

private:
    // Text between markup: checked inside elements; outside the root only blanks and the
    // bytes other programs leave after a packet's end are tolerated.
    bool flushText(XmlDocument&, const std::vector<int>& open, std::size_t begin, std::size_t end) {
        // No open element means top-level text, which is not checked.
        if (open.empty() || begin >= end) return true;
        return ValidCharData(text_, begin, end, false);
    }

    static void markChild(XmlDocument& doc, const std::vector<int>& open) {
        if (!open.empty()) doc.elements[open.back()].hasChildMarkup = true;
    }

    // Reads from just after "<" to past the ">" or "/>", leaving p there; on success the content
    // span starts empty at that point.
    bool readStartTag(XmlElement& element, std::size_t& p) {
        const std::size_t nameBegin = p;
        while (p < text_.size() && IsNameChar(text_[p])) ++p;
        if (p == nameBegin) return false;
        element.name = std::string(text_.substr(nameBegin, p - nameBegin));
        while (true) {
            const std::size_t beforeSpace = p;
            while (p < text_.size() && IsSpace(text_[p])) ++p;
            if (p >= text_.size()) return false;
            // For "<b/>", tagClose is the "/" at offset 2 and p moves to 4; for "<b>", tagClose is
            // the ">" at 2 and p moves to 3.
            if (text_[p] == '>' || text_.substr(p, 2) == "/>") {
                element.selfClosing = text_[p] == '/';
                element.tagClose = p;
                p += element.selfClosing ? 2 : 1;
                element.contentBegin = p;
                element.contentEnd = p;
                return true;
            }
            if (p == beforeSpace) return false;  // attributes are separated by white space
            const std::size_t attrBegin = p;
            while (p < text_.size() && IsNameChar(text_[p])) ++p;
            if (p == attrBegin) return false;
            XmlAttribute attribute;
            attribute.name = std::string(text_.substr(attrBegin, p - attrBegin));
            while (p < text_.size() && IsSpace(text_[p])) ++p;
            if (p >= text_.size() || text_[p] != '=') return false;
            ++p;
            while (p < text_.size() && IsSpace(text_[p])) ++p;
            if (p >= text_.size() || (text_[p] != '"' && text_[p] != '\'')) return false;
            attribute.quote = text_[p];
            attribute.valueBegin = ++p;
            // The value runs to the next quote of the same kind, so the other kind may appear
            // inside it; it is checked as attribute data.
            const std::size_t close = text_.find(attribute.quote, p);
            if (close == std::string_view::npos) return false;
            attribute.valueEnd = close;
            if (!ValidCharData(text_, attribute.valueBegin, close, true)) return false;
            // Attributes with the same spelling are refused here; the same name reached through
            // two prefixes is caught after resolution.
            for (const XmlAttribute& other : element.attributes)
                if (other.name == attribute.name) return false;
            element.attributes.push_back(std::move(attribute));
            p = close + 1;
        }
    }

    // Splits "prefix:local"; false for a name with an empty part or more than one colon.
    static bool SplitName(std::string_view name, std::string_view& prefix, std::string_view& local) {
        const std::size_t colon = name.find(':');
        if (colon == std::string_view::npos) {
            prefix = {};
            local = name;
            return true;
        }
        prefix = name.substr(0, colon);
        local = name.substr(colon + 1);
        return !prefix.empty() && !local.empty() && local.find(':') == std::string_view::npos;
    }

    // Elements come parents first, so each one's declarations are known before its children look.
    bool resolveNamespaces(XmlDocument& doc) const {
        // Each element's declarations are gathered before its own names resolve, because a prefix
        // may be declared on the same element that uses it.
        for (std::size_t i = 0; i < doc.elements.size(); ++i) {
            XmlElement& e = doc.elements[i];
            for (XmlAttribute& a : e.attributes) {
                if (a.name != "xmlns" && a.name.rfind("xmlns:", 0) != 0) continue;
                // The default declaration "xmlns" has the empty prefix; "xmlns:dc" gives "dc".
                const std::string prefix = a.name == "xmlns" ? std::string() : a.name.substr(6);
                // The namespace value is decoded, so references in it compare as the characters
                // they stand for.
                const std::string uri = DecodeXmlText(text_.substr(a.valueBegin, a.valueEnd - a.valueBegin));
                if (a.name != "xmlns") {
                    std::string_view p, l;
                    // A prefixed declaration must bind a non-empty namespace, may not declare
                    // "xmlns", and binds "xml" only to its fixed namespace, which no other prefix
                    // may take; the default declaration may be empty, which puts names without a
                    // prefix in no namespace.
                    if (!SplitName(a.name, p, l) || prefix == "xmlns" || uri.empty() ||
                        (prefix == "xml") != (uri == XmlNamespaceUri))
                        return false;
                }
                // Declarations sit in the xmlns namespace with the prefix as their local name, so
                // the loop below skips them and the duplicate check still tells "xmlns" apart from
                // "xmlns:x".
                a.uri = std::string(XmlnsNamespaceUri);
                a.local = prefix;
                e.declarations.emplace_back(prefix, uri);
            }
            const int index = static_cast<int>(i);
            std::string_view prefix, local;
            if (!SplitName(e.name, prefix, local) || prefix == "xmlns") return false;
            // A name without a prefix takes the default namespace in scope; a prefix with no
            // declaration in scope makes the document not well-formed.
            const std::optional<std::string> uri = doc.namespaceOf(index, prefix);
            if (!uri) return false;
            e.uri = *uri;
            e.local = std::string(local);
            for (XmlAttribute& a : e.attributes) {
                if (a.uri == XmlnsNamespaceUri) continue;
                if (!SplitName(a.name, prefix, local) || prefix == "xmlns") return false;
                const std::optional<std::string> attributeUri =
                    prefix.empty() ? std::optional<std::string>("") : doc.namespaceOf(index, prefix);
                if (!attributeUri) return false;
                a.uri = *attributeUri;
                a.local = std::string(local);
            }
            // One property under two prefixes of the same namespace is still one property twice.
            for (std::size_t x = 0; x < e.attributes.size(); ++x)
                for (std::size_t y = x + 1; y < e.attributes.size(); ++y)
                    if (e.attributes[x].uri == e.attributes[y].uri && e.attributes[x].local == e.attributes[y].local)
                        return false;
        }
        return true;
    }

    std::string_view text_;
};

}  // namespace

// Matches the name as written, prefix included.
const XmlAttribute* XmlElement::attribute(std::string_view attributeName) const {
    for (const XmlAttribute& a : attributes)
        if (a.name == attributeName) return &a;
    return nullptr;
}

// Walks up parent links: with element 2 inside 1 inside 0, within(2, 0) is true and within(0, 2)
// is false.
bool XmlDocument::within(int index, int ancestor) const {
    for (int i = index; i >= 0; i = elements[i].parent)
        if (i == ancestor) return true;
    return false;
}

// Matches by resolved namespace and local name, whatever prefix the text uses; uri and local are
// set only once resolution has run.
const XmlAttribute* XmlElement::attribute(std::string_view namespaceUri, std::string_view localName) const {
    for (const XmlAttribute& a : attributes)
        if (a.uri == namespaceUri && a.local == localName) return &a;
    return nullptr;
}

// "xml" is bound everywhere; any other prefix takes the innermost declaration, since the walk
// starts at the element itself.
std::optional<std::string> XmlDocument::namespaceOf(int element, std::string_view prefix) const {
    if (prefix == "xml") return std::string(XmlNamespaceUri);
    for (int i = element; i >= 0; i = elements[i].parent)
        for (const auto& [declared, uri] : elements[i].declarations)
            if (declared == prefix) return uri;
    if (prefix.empty()) return std::string();  // no default namespace: no namespace
    return std::nullopt;
}

// A prefix redeclared closer to the element to another namespace hides its outer binding: with "a"
// bound to U2 inside and to U1 outside, asking for U1 finds nothing. The default declaration is
// never returned.
std::optional<std::string> XmlDocument::prefixOf(int element, std::string_view namespaceUri) const {
    std::vector<std::string_view> shadowed;
    for (int i = element; i >= 0; i = elements[i].parent)
        for (const auto& [declared, uri] : elements[i].declarations) {
            if (declared.empty() || std::find(shadowed.begin(), shadowed.end(), declared) != shadowed.end()) continue;
            if (uri == namespaceUri) return declared;
            shadowed.push_back(declared);
        }
    return std::nullopt;
}

// The scanner lives only for this call; the result keeps offsets into text.
XmlDocument ScanXml(std::string_view text) { return Scanner(text).run(); }

// Splits at the first colon: "dwc:country" gives "dwc" and "country", and "country" gives an empty
// prefix and itself.
std::string_view PrefixPart(std::string_view qualifiedName) {
    const std::size_t colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? std::string_view{} : qualifiedName.substr(0, colon);
}

std::string_view LocalPart(std::string_view qualifiedName) {
    const std::size_t colon = qualifiedName.find(':');
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

bool NameIs(const XmlElement& element, std::string_view namespaceUri, std::string_view qualifiedName) {
    // With no namespace the name must match as spelled, prefix included; with one, only the local
    // part of the caller's name counts, and its prefix is ignored.
    if (namespaceUri.empty()) return element.name == qualifiedName;
    return element.is(namespaceUri, LocalPart(qualifiedName));
}

const XmlAttribute* AttributeNamed(const XmlElement& element, std::string_view namespaceUri,
                                   std::string_view qualifiedName) {
    // The same rule as NameIs; an attribute without a prefix is in no namespace, so it matches
    // only when namespaceUri is empty, by its spelling.
    if (namespaceUri.empty()) return element.attribute(qualifiedName);
    return element.attribute(namespaceUri, LocalPart(qualifiedName));
}
