#pragma once
#include <string>

// Joins a folder and a name with exactly one "/" between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// strerror of a saved errno: the system's error text.
std::string SystemErrorText(int savedErrno);
