/*
 * Splits and joins slash-separated paths as plain text, without touching the file system.
 */
#include "Paths.h"

#include <cstring>

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    std::size_t skip = 0;
    // Leading slashes of the name are skipped, so "a/" joined with "//b" gives "a/b".
    while (skip < name.size() && name[skip] == '/')
        ++skip;
    std::string joined = folder;
    if (joined.back() != '/')
        joined += '/';
    joined.append(name, skip, std::string::npos);
    return joined;
}

std::string FolderOfPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/x" the slash is at 0, so the folder is the root, not empty.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOfPath(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string SystemErrorText(int savedErrno)
{
    return std::strerror(savedErrno);
}
