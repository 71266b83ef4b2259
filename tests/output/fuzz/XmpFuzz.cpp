// Fuzz target over the JPEG segment walk, the packet update and the term reader. The first
// byte chooses: even, the rest is a JPEG to give XMP; odd, the rest is a packet text to update.
// Invariants: no crash; an accepted edit walks as a JPEG, leaves every byte outside our segment
// alone, stays within the segment cap, stays well-formed, and reads back the values it wrote.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "JpegSegments.h"
#include "XmlScan.h"
#include "XmpLayout.h"
#include "XmpTermReader.h"
#include "XmpUpdate.h"

namespace {

const std::vector<XmpProperty>& Properties() {
    static const std::vector<XmpProperty> properties = {
        {"dwc:Occurrence", "dwc:catalogNumber", "QZX0000001"},
        {"dwc:Occurrence", "dwc:recordedBy", "Smith & Jones <x> = 'y'"},
        {"dwc:dctermsLocation", "dwc:country", "C\xC3\xB4te d'Ivoire"},
        {"Verdalis:Specimen", "Verdalis:processingStatus", "done"},
    };
    return properties;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string WithoutXmp(const std::string& jpeg) {
    const auto segments = WalkJpegSegments(jpeg);
    if (!segments) return jpeg;
    const auto index = FindXmpSegment(jpeg, *segments);
    if (!index) return jpeg;
    const JpegSegment& s = (*segments)[*index];
    return jpeg.substr(0, s.offset) + jpeg.substr(s.end());
}

void CheckReadBack(const std::string& packet, const XmpEditResult& result) {
    Require(ScanXml(packet.substr(packet.compare(0, XmpSignature().size(), XmpSignature()) == 0 ? XmpSignature().size() : 0))
                .wellFormed);
    if (!result.notes.empty()) return;
    for (const XmpProperty& p : Properties()) {
        // What the reader gives back is what went in, up to the double-quote rule.
        std::string expected = p.value;
        for (char& c : expected)
            if (c == '"') c = '\'';
        Require(ReadXmpTerm(packet, p.term) == expected);
    }
}

void FuzzJpeg(const std::string& jpeg) {
    const auto segments = WalkJpegSegments(jpeg);
    (void)GetXMP(jpeg);
    if (!segments) {
        Require(!UpdateJpegXmp(jpeg, Properties()).ok);
        Require(!InsertJpegXmp(jpeg, "x").ok);
        return;
    }
    if (FindXmpSegment(jpeg, *segments)) {
        const XmpEditResult result = UpdateJpegXmp(jpeg, Properties());
        if (!result.ok) return;
        Require(WalkJpegSegments(result.bytes).has_value());
        Require(WithoutXmp(result.bytes) == WithoutXmp(jpeg));
        const std::string payload = GetXMP(result.bytes);
        Require(payload.size() <= MaxSegmentPayload);
        CheckReadBack(payload, result);
    } else {
        const std::string payload = BuildNewXmpPayload(Properties());
        const XmpEditResult result = InsertJpegXmp(jpeg, payload);
        Require(result.ok);
        Require(WalkJpegSegments(result.bytes).has_value());
        Require(GetXMP(result.bytes) == payload);
        Require(WithoutXmp(result.bytes) == jpeg);
    }
}

void FuzzPacket(const std::string& text) {
    for (const XmpProperty& p : Properties()) (void)ReadXmpTerm(text, p.term);
    const XmpEditResult result = UpdateXmpText(text, Properties());
    if (!result.ok) return;
    CheckReadBack(result.bytes, result);
    // A second update with the same values changes nothing more.
    const XmpEditResult again = UpdateXmpText(result.bytes, Properties());
    Require(again.ok && (again.bytes == result.bytes || !again.notes.empty()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) FuzzJpeg(rest);
    else FuzzPacket(rest);
    return 0;
}
