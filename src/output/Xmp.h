#pragma once
// XMP metadata of a specimen photo: the APP1 packet inside the JPEG and the sidecar beside it.
#include <string>
#include <vector>
#include "OutputHost.h"
#include "XmpLayout.h"

// The whole file as bytes; false (and logged) when it cannot be read.
bool ReadFileToString(const std::string& path, std::string& bytes);

// The photo path with its own extension (the last four characters) replaced by ".xmp".
std::string SidecarPathFor(const std::string& photoPath);

// Properties of a new packet: each field whose Value is set, with its entry box's text.
std::vector<XmpProperty> NewPacketProperties(const OutputHost& host);
// Properties of an update: each field whose Value is set, with that Value.
std::vector<XmpProperty> UpdateProperties();

// Writes or updates the photo's own sidecar (IsOwnCompanion; with sidecars off it is deleted when
// it is ours, DeleteIfOurSidecar), then inserts or updates the photo's packet. False, with the
// reason logged, when the path has no three-character extension, the photo is no complete JPEG,
// any write failed, or a value could not be put into the existing packet's form; a photo that
// cannot be updated safely is left byte for byte as it was. A file whose content changed gets a new modification time, and the state
// our write left is remembered for the busy test (OwnWrites.h); unchanged content is not rewritten.
bool WriteXmp(const OutputHost& host, const std::string& photoPath);
