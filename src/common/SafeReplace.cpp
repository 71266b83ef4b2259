#include "SafeReplace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Paths.h"

namespace {
std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string Failure(const std::string& what, const std::string& path, int savedErrno)
{
    return what + " " + path + ": " + SystemErrorText(savedErrno);
}

// Writes every byte or says why not; a short write counts as a failure.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}
}  // namespace

std::string ReplaceFileContents(const std::string& path, std::string_view bytes)
{
    const std::string folder = FolderOf(path);
    std::string tempPath = JoinPath(folder, ".quenwick-new-XXXXXX");
    const int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure("cannot create a temporary file in", folder, errno);

    const auto abandon = [&](const std::string& reason) {
        ::close(fd);
        ::unlink(tempPath.c_str());
        return reason;
    };

    struct stat old {};
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
    if (::fchmod(fd, mode) != 0)
        return abandon(Failure("cannot set the mode of", tempPath, errno));
    if (const int err = WriteAll(fd, bytes))
        return abandon(Failure("cannot write", tempPath, err));
    if (::fsync(fd) != 0)
        return abandon(Failure("cannot flush", tempPath, errno));
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempPath.c_str());
        return Failure("cannot close", tempPath, err);
    }
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempPath.c_str());
        return Failure("cannot rename the new content over", path, err);
    }
    // The new content is in place; syncing the folder only makes the rename durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return {};
}
