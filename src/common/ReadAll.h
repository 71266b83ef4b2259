#pragma once
#include <string>

// Appends everything left to read from the descriptor to `bytes`, straight into its memory and
// retrying after interrupts. Returns 0 at the end of the file, or the errno of the failing read
// (what was read before it stays appended).
int ReadAll(int fd, std::string& bytes);
