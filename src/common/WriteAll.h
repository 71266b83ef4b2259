#pragma once
#include <string_view>

// Writes every byte to the descriptor, retrying after interrupts. Returns 0, or the errno
// of the failing write; a write that makes no progress counts as EIO.
int WriteAll(int fd, std::string_view bytes);
