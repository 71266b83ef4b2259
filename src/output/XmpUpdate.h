#pragma once
// Updating existing XMP in place: a packet's text, a JPEG's XMP segment, and inserting a new
// segment. Pure functions over bytes; the callers log the notes and write the files.
#include <string>
#include <string_view>
#include <vector>
#include "XmpLayout.h"

struct XmpEditResult {
    bool ok = false;
    std::string bytes;               // the new text or file (empty when !ok)
    std::string failure;             // why nothing was changed
    std::vector<std::string> notes;  // properties that could not be written, for the log
};

// The failure text for a packet this program cannot edit safely.
inline constexpr std::string_view NotStandardXmp = "Existing XMP not standard format.  Unable to add to.";

// Sets the properties with a value in an existing packet or sidecar text. A term matches only
// as a whole property name, by its namespace whatever the prefix (attribute in either quote
// style, or element with plain text) inside a top-level rdf:Description; missing terms join
// their group's element, or the rdf:Description that element holds (one element per group), or
// a new element of that group; an element that takes a name whose namespace has no prefix in
// scope gets a declaration, with a fresh prefix where the text uses ours for another namespace.
// Everything else in the text stays byte for byte. Text that is not well-formed is refused.
XmpEditResult UpdateXmpText(std::string_view text, const std::vector<XmpProperty>& properties);

// The JPEG with its XMP segment's packet updated: the packet's trailing padding absorbs a change
// of size first; a payload over 65533 bytes is refused. Only the old segment's span changes.
XmpEditResult UpdateJpegXmp(std::string_view jpeg, const std::vector<XmpProperty>& properties);

// The JPEG with a new APP1 segment holding the payload, placed by NewApp1Offset.
XmpEditResult InsertJpegXmp(std::string_view jpeg, std::string_view payload);
