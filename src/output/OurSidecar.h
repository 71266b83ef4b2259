#pragma once
// Whether an XMP file named like a photo's sidecar is one this program wrote. With sidecar output
// off only such a file is cleared away; any other file of that name (a raw developer's edits of
// the photo's raw file, say) is the operator's and travels with the photo like any companion.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// A larger file is never taken for ours.
inline constexpr std::size_t OurSidecarMaxBytes = 1 << 20;

// True only for the form our sidecar writer and updater leave: our XML declaration, x:xmpmeta and
// rdf:RDF lines byte for byte; one rdf:Description that carries exactly rdf:about="" and our dc,
// dwc and Verdalis declarations; inside it only blanks and self-closing elements of our field
// groups whose attributes are all terms of that group (FieldTable); then "</rdf:Description>",
// CR LF and our trailer. Text that is not well-formed, or holds anything else, is not ours.
bool IsOurSidecarText(std::string_view text);

// Deletes the file when it is our sidecar (at most OurSidecarMaxBytes, IsOurSidecarText) and is
// still the very file that was read. True when it was ours and its
// deletion was tried; false, and the file left alone, otherwise.
bool DeleteIfOurSidecar(const std::string& path);

namespace OurSidecarTestHooks {
// Runs after the file was read and found ours, just before it is deleted; empty turns it off.
void BeforeDelete(std::function<void()> action);
}  // namespace OurSidecarTestHooks
