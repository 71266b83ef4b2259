#include "XmlScan.h"
#include "XmlText.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameChar(char c) {
    return !IsSpace(c) && c != '<' && c != '>' && c != '/' && c != '=' && c != '"' && c != '\'' && c != '&' &&
           c != '?' && c != '!';
}

// One reference after "&" at text[pos]: a predefined entity or a numeric character reference.
bool ValidReference(std::string_view text, std::size_t pos, std::size_t limit, std::size_t& after) {
    const std::size_t semi = text.find(';', pos);
    if (semi == std::string_view::npos || semi >= limit || semi - pos > 12) return false;
    const std::string_view body = text.substr(pos + 1, semi - pos - 1);
    after = semi + 1;
    if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos") return true;
    std::uint32_t code = 0;
    if (!ParseNumericReference(body, false, code)) return false;
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                         (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    return allowed;
}

// Character data between begin and end: no "<", no "]]>", every "&" a valid reference.
bool ValidCharData(std::string_view text, std::size_t begin, std::size_t end, bool attributeValue) {
    for (std::size_t i = begin; i < end;) {
        const char c = text[i];
        if (c == '<') return false;
        if (c == '&') {
            std::size_t after = 0;
            if (!ValidReference(text, i, end, after)) return false;
            i = after;
            continue;
        }
        if (!attributeValue && c == ']' && text.substr(i, 3) == "]]>") return false;
        ++i;
    }
    return true;
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    XmlDocument run() {
        XmlDocument doc;
        std::vector<int> open;
        std::size_t pos = 0;
        std::size_t textStart = 0;
        int roots = 0;
        while (pos < text_.size()) {
            if (text_[pos] != '<') {
                ++pos;
                continue;
            }
            if (!flushText(doc, open, textStart, pos)) return doc;
            if (text_.substr(pos, 4) == "<!--") {
                const std::size_t end = text_.find("-->", pos + 4);
                if (end == std::string_view::npos) return doc;
                markChild(doc, open);
                pos = end + 3;
            } else if (text_.substr(pos, 9) == "<![CDATA[") {
                const std::size_t end = text_.find("]]>", pos + 9);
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
                if (p >= text_.size() || text_[p] != '>' || open.empty()) return doc;
                XmlElement& element = doc.elements[open.back()];
                if (element.name != name) return doc;
                element.contentEnd = pos;
                open.pop_back();
                pos = p + 1;
            } else {
                if (open.empty() && ++roots > 1) return doc;
                const int index = static_cast<int>(doc.elements.size());
                if (!open.empty()) markChild(doc, open);
                XmlElement element;
                element.parent = open.empty() ? -1 : open.back();
                element.tagBegin = pos;
                std::size_t p = pos + 1;
                if (!readStartTag(element, p)) return doc;
                pos = p;
                doc.elements.push_back(std::move(element));
                if (!doc.elements.back().selfClosing) open.push_back(index);
            }
            textStart = pos;
        }
        if (!flushText(doc, open, textStart, pos)) return doc;
        doc.wellFormed = open.empty() && roots == 1;
        return doc;
    }

private:
    // Text between markup: checked inside elements; outside the root only blanks and the
    // bytes other programs leave after a packet's end are tolerated.
    bool flushText(XmlDocument&, const std::vector<int>& open, std::size_t begin, std::size_t end) {
        if (open.empty() || begin >= end) return true;
        return ValidCharData(text_, begin, end, false);
    }

    static void markChild(XmlDocument& doc, const std::vector<int>& open) {
        if (!open.empty()) doc.elements[open.back()].hasChildMarkup = true;
    }

    bool readStartTag(XmlElement& element, std::size_t& p) {
        const std::size_t nameBegin = p;
        while (p < text_.size() && IsNameChar(text_[p])) ++p;
        if (p == nameBegin) return false;
        element.name = std::string(text_.substr(nameBegin, p - nameBegin));
        while (true) {
            const std::size_t beforeSpace = p;
            while (p < text_.size() && IsSpace(text_[p])) ++p;
            if (p >= text_.size()) return false;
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
            const std::size_t close = text_.find(attribute.quote, p);
            if (close == std::string_view::npos) return false;
            attribute.valueEnd = close;
            if (!ValidCharData(text_, attribute.valueBegin, close, true)) return false;
            for (const XmlAttribute& other : element.attributes)
                if (other.name == attribute.name) return false;
            element.attributes.push_back(std::move(attribute));
            p = close + 1;
        }
    }

    std::string_view text_;
};

}  // namespace

const XmlAttribute* XmlElement::attribute(std::string_view attributeName) const {
    for (const XmlAttribute& a : attributes)
        if (a.name == attributeName) return &a;
    return nullptr;
}

bool XmlDocument::within(int index, int ancestor) const {
    for (int i = index; i >= 0; i = elements[i].parent)
        if (i == ancestor) return true;
    return false;
}

XmlDocument ScanXml(std::string_view text) { return Scanner(text).run(); }
