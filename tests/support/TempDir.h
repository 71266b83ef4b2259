#pragma once
#include <ctime>
#include <string>

// A fresh folder under the system temp folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }  // no trailing "/"
    std::string file(const std::string& name) const;   // path() + "/" + name

private:
    std::string path_;
};

// Points ProgramFolder at a fresh TempDir for the test's lifetime (log, settings and database go there).
class TempProgramFolder {
public:
    TempProgramFolder();
    ~TempProgramFolder();
    const std::string& path() const { return dir_.path(); }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    TempDir dir_;
};

// Reads or writes a whole file as bytes (test helpers; they fail the test on error).
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Gives the file (not a link's target) this modification and access time; fails the test on error.
void SetFileTimes(const std::string& path, timespec time);
// A file as a writer that finished a minute ago leaves it: not busy by the one-second rule.
void SettleFile(const std::string& path);
