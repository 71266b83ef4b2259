/*
 * Creates a uniquely named folder under TMPDIR, or under /tmp when TMPDIR is unset or empty, and
 * removes it recursively on destruction, ignoring any errors. TempProgramFolder points the global
 * ProgramFolder at such a folder, with a trailing slash, and clears it again at the end. The file
 * helpers read and write whole files as binary and report failures with ADD_FAILURE rather than
 * throwing. SettleFile sets a file's times back by a minute.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <gtest/gtest.h>

#include "Globals.h"
#include "Paths.h"

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = JoinPath(base && *base ? base : "/tmp", "quenwick-test-XXXXXX");
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the real folder path.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder: " + pattern);
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const
{
    return JoinPath(path_, name);
}

TempProgramFolder::TempProgramFolder()
{
    ProgramFolder = dir_.path() + "/";
}

TempProgramFolder::~TempProgramFolder()
{
    ProgramFolder.clear();
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream state is checked after close, so an error in the final flush is reported as well.
    if (!out)
        ADD_FAILURE() << "cannot write " << path;
}

void SetFileTimes(const std::string& path, timespec time)
{
    const timespec times[2] = {time, time};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        ADD_FAILURE() << "cannot set the times of " << path;
}

void SettleFile(const std::string& path)
{
    // The time is set to 60 seconds before now with zero nanoseconds, and the same value is used
    // for both access and modification.
    SetFileTimes(path, {std::time(nullptr) - 60, 0});
}
