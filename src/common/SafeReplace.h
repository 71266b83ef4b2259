#pragma once
#include <string>
#include <string_view>

// Replaces a whole file: writes a hidden, locked temporary (".quenwick-new-XXXXXX") in the same
// folder, checks every write, fsyncs, keeps the old file's mode (where the file system allows),
// renames it over the target and fsyncs the folder. On failure the old file is left byte for
// byte and the temporary is removed. Returns an empty text on success, else the reason (with
// the system's error text).
std::string ReplaceFileContents(const std::string& path, std::string_view bytes);
