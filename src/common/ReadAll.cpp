#include "ReadAll.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

int ReadAll(int fd, std::string& bytes)
{
    constexpr std::size_t Chunk = 1 << 16;
    // Room for the whole file and one byte more, so the read that finds its end needs no new memory.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(bytes.size() + static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        const std::size_t used = bytes.size();
        const std::size_t room = bytes.capacity() > used ? bytes.capacity() - used : Chunk;
        bytes.resize(used + room);
        const ssize_t n = ::read(fd, bytes.data() + used, room);
        const int error = errno;
        bytes.resize(used + static_cast<std::size_t>(n > 0 ? n : 0));
        if (n > 0)
            continue;
        if (n == 0)
            return 0;
        if (error != EINTR)
            return error;
    }
}
