#include "OurSidecar.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "FileStamp.h"
#include "Globals.h"
#include "UniqueFd.h"
#include "XmlScan.h"
#include "XmpLayout.h"

namespace {

std::function<void()>& BeforeDeleteHook() {
    static std::function<void()> hook;
    return hook;
}

bool IsBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string_view ValueOf(std::string_view text, const XmlAttribute& a) {
    return text.substr(a.valueBegin, a.valueEnd - a.valueBegin);
}

// rdf:about="" and the three declarations our writer puts there, each once, and nothing else.
bool IsOurDescriptionTag(std::string_view text, const XmlElement& e) {
    if (e.attributes.size() != 4) return false;
    for (const XmlAttribute& a : e.attributes) {
        const std::string_view value = ValueOf(text, a);
        if (a.uri == XmlnsNamespaceUri) {
            const std::string_view ours = a.local == "dc" ? std::string_view("image/jpeg") : NamespaceUriOf(a.local);
            if (ours.empty() || value != ours) return false;
        } else if (!(a.uri == RdfNamespaceUri && a.local == "about" && value.empty())) {
            return false;
        }
    }
    return true;
}

// An element of one of our field groups with at least one attribute, each a term of that group.
bool IsOurFieldElement(const XmlElement& e) {
    if (e.attributes.empty()) return false;
    for (const XmlAttribute& a : e.attributes) {
        const bool known = std::any_of(FieldTable.begin(), FieldTable.end(), [&](const FieldRecord& field) {
            return NameIs(e, NamespaceUriOf(PrefixPart(field.Group)), field.Group) &&
                   a.uri == NamespaceUriOf(PrefixPart(field.Term)) && a.local == LocalPart(field.Term);
        });
        if (!known) return false;
    }
    return true;
}

// Reads at most `limit` + 1 bytes, so neither a large file nor one that grows while it is read
// holds us up; a longer file is cut and so never has our form. False when a read fails.
bool ReadAtMost(int fd, std::size_t limit, std::string& bytes) {
    bytes.resize(limit + 1);
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return true;
}

}  // namespace

bool IsOurSidecarText(std::string_view text) {
    const std::string opening = SidecarOpening();
    if (text.substr(0, opening.size()) != opening) return false;
    // Only well-formed text can have the exact form below, so the scan's offsets are read
    // whether or not it got to the end.
    const XmlDocument doc = ScanXml(text);
    if (doc.elements.size() < 3) return false;
    // The element right after the opening, closed by the fixed end: our one Description.
    const XmlElement& description = doc.elements[2];
    if (description.tagBegin != opening.size() || !IsOurDescriptionTag(text, description) ||
        text.substr(description.contentEnd) != "</rdf:Description>\r\n" + std::string(SidecarTrailer()))
        return false;
    // Inside it only our field elements with blanks between them. Each must close itself: the
    // content and end tag of any other fall into a gap (for an element inside it, the gap from
    // `pos` runs on to the end of the text).
    std::size_t pos = description.contentBegin;
    for (std::size_t i = 3; i < doc.elements.size(); ++i) {
        const XmlElement& e = doc.elements[i];
        if (!IsBlank(text.substr(pos, e.tagBegin - pos)) || !IsOurFieldElement(e)) return false;
        pos = e.contentEnd;
    }
    return IsBlank(text.substr(pos, description.contentEnd - pos));
}

bool DeleteIfOurSidecar(const std::string& path) {
    // Non-blocking: a FIFO put in the file's place must not hold the watch pass.
    const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    ::fstat(file.get(), &info);  // a file that did not open fails the read below
    const FileStamp read{true, info.st_size, info.st_ino, static_cast<long long>(info.st_mtim.tv_sec),
                         static_cast<long long>(info.st_mtim.tv_nsec)};
    std::string text;
    if (!ReadAtMost(file.get(), OurSidecarMaxBytes, text) || !IsOurSidecarText(text)) return false;
    if (BeforeDeleteHook()) BeforeDeleteHook()();
    // Another program may have saved its own file under the name since we read ours.
    if (!(StampOf(path) == read)) return false;
    ::unlink(path.c_str());
    return true;
}

void OurSidecarTestHooks::BeforeDelete(std::function<void()> action) { BeforeDeleteHook() = std::move(action); }
