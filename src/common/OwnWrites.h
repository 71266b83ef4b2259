#pragma once
// Files this program has just written, in the state its write left them: device, inode, size and
// modification time. The busy test asks here, so that a fresh write of our own (a photo that got
// its XMP a moment ago) is not taken for another program still writing, while any later change
// by someone else still is.
#include <cstdint>
#include <string>
#include <sys/stat.h>

// Records the file as it stands now, right after our write of `size` bytes. A file of another
// size is someone else's write already and is not recorded.
void RememberOwnWrite(const std::string& path, std::uint64_t size);

// True when the file's state is exactly one that our own write left.
bool IsLeftByOwnWrite(const struct stat& st);
