#pragma once
#include <string>

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// The folder of a path ("." when it names none, "/" for an entry of the root) and the name after it.
std::string FolderOfPath(const std::string& path);
std::string NameOfPath(const std::string& path);

// strerror of a saved errno: the system's error text.
std::string SystemErrorText(int savedErrno);
