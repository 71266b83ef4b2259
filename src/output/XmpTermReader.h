#pragma once
// Reads one property's value out of an XMP packet or sidecar text. No I/O here.
#include <optional>
#include <string>
#include <string_view>

// The first property named `term` inside a top-level rdf:Description (a term of ours by its
// namespace, whatever prefix the packet gives it; any other by its spelling): an attribute's
// whole value, or an element's plain text, decoded. Nothing when the term is absent, when the
// element holds markup instead of text, or when the text is not well-formed. A payload that
// begins with the JPEG XMP signature is read from after it.
std::optional<std::string> ReadXmpTerm(std::string_view packet, std::string_view term);
