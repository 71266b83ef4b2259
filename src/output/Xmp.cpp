#include "Xmp.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileStamp.h"
#include "Globals.h"
#include "JpegSegments.h"
#include "Misc.h"
#include "Paths.h"
#include "Ui.h"
#include "XmpUpdate.h"

namespace {

bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Regular, visible files of the folder whose name equals `name` without regard to ASCII case.
std::vector<std::string> FilesNamedIgnoringCase(const std::string& path) {
    std::vector<std::string> found;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName.empty() || entryName[0] == '.' || !EqualsIgnoringAsciiCase(entryName, name)) continue;
        const std::string full = JoinPath(folder, entryName);
        struct stat info {};
        if (::lstat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) found.push_back(full);
    }
    ::closedir(dir);
    return found;
}

void ReportNotes(const std::vector<std::string>& notes) {
    for (const std::string& note : notes) WriteLog(" -- " + note);
}

// Reports a refused edit: the packet's own form is shown to the operator as before.
void ReportFailure(const XmpEditResult& result, const std::string& path) {
    ReportNotes(result.notes);
    WriteLog(" -- XMP not written to " + path + ": " + result.failure);
    if (result.failure == NotStandardXmp) {
        WriteLog(std::string(NotStandardXmp));
        ui().showMessage(std::string(NotStandardXmp));
    }
}

// Gives a file we just wrote the times it had before (or its photo's). Photo tools sort by them,
// and the move that follows at once counts a file changed within the last second as one that
// is still being written. The new content is in place either way: a failure is only logged.
void KeepTimes(const std::string& path, const FileTimes& times) {
    if (times.known && !SetTimes(path, times))
        WriteLog(" -- cannot keep the times of " + path + ": " + SystemErrorText(errno));
}

// Replaces the file only when nobody changed it since we read it; it keeps the times it had.
bool ReplaceIfUnchanged(const std::string& path, const std::string& bytes, const FileStamp& stamp,
                        const FileTimes& times) {
    if (!(StampOf(path) == stamp)) {
        WriteLog(" -- " + path + " changed while its XMP was prepared; left as it is");
        return false;
    }
    // The safe whole-file replace: a failure leaves the old file as it was and is shown.
    if (!WSTF(bytes, path, true)) return false;
    KeepTimes(path, times);
    return true;
}

bool UpdateSidecar(const std::string& sidecarPath) {
    std::string text;
    const FileTimes times = TimesOf(sidecarPath);  // before the read changes the access time
    const FileStamp stamp = StampOf(sidecarPath);
    if (!ReadFileToString(sidecarPath, text)) return false;
    const XmpEditResult result = UpdateXmpText(text, UpdateProperties());
    if (!result.ok) {
        ReportFailure(result, sidecarPath);
        return false;
    }
    ReportNotes(result.notes);
    return ReplaceIfUnchanged(sidecarPath, result.bytes, stamp, times);
}

// A new sidecar takes its photo's times, so that the two sort and move together.
bool WriteNewSidecar(const OutputHost& host, const std::string& sidecarPath, const FileTimes& photoTimes) {
    const std::string text = BuildNewSidecarText(NewPacketProperties(host));
    MarkLocation("Fill-3");
    WriteLog("Writing " + sidecarPath);
    if (!WTTF(UTF8String(text), sidecarPath, true)) return false;
    KeepTimes(sidecarPath, photoTimes);
    return true;
}

bool InsertNewXmpSection(const OutputHost& host, const std::string& bytes, const std::string& path,
                         const FileStamp& stamp, const FileTimes& times) {
    const std::string payload = BuildNewXmpPayload(NewPacketProperties(host));
    MarkLocation("Fill-3");
    const XmpEditResult result = InsertJpegXmp(bytes, payload);
    if (!result.ok) {
        ReportFailure(result, path);
        return false;
    }
    MarkLocation("CN3");
    const bool written = ReplaceIfUnchanged(path, result.bytes, stamp, times);
    MarkLocation("CN4");
    if (written) WriteLog(" -- Created new XMP section");
    return written;
}

bool UpdateXmpSection(const std::string& bytes, const std::string& path, const FileStamp& stamp,
                      const FileTimes& times) {
    MarkLocation("UDXMP1");
    MarkLocation("GetXMP");
    const XmpEditResult result = UpdateJpegXmp(bytes, UpdateProperties());
    MarkLocation("UDXMP2");
    if (!result.ok) {
        ReportFailure(result, path);
        return false;
    }
    ReportNotes(result.notes);
    return ReplaceIfUnchanged(path, result.bytes, stamp, times);
}

}  // namespace

bool ReadFileToString(const std::string& path, std::string& bytes) {
    MarkLocation("RF1: " + path);
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        WriteLog("Unable to read " + path + ": " + SystemErrorText(errno));
        return false;
    }
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            bytes.clear();
            WriteLog("Unable to read " + path + ": " + SystemErrorText(saved));
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    MarkLocation("RF2");
    return true;
}

std::string SidecarPathFor(const std::string& photoPath) {
    return photoPath.substr(0, photoPath.size() - 4) + ".xmp";
}

std::vector<XmpProperty> NewPacketProperties(const OutputHost& host) {
    std::vector<XmpProperty> properties;
    for (std::size_t i = 0; i < FieldTable.size(); ++i)
        if (!FieldTable[i].Value.empty())
            properties.push_back({FieldTable[i].Group, FieldTable[i].Term, host.entryText(static_cast<int>(i))});
    return properties;
}

std::vector<XmpProperty> UpdateProperties() {
    std::vector<XmpProperty> properties;
    for (const FieldRecord& record : FieldTable)
        if (!record.Value.empty()) properties.push_back({record.Group, record.Term, record.Value});
    return properties;
}

bool WriteXmp(const OutputHost& host, const std::string& photoPath) {
    const std::size_t slash = photoPath.rfind('/');
    const std::size_t nameLength = slash == std::string::npos ? photoPath.size() : photoPath.size() - slash - 1;
    if (nameLength < 5 || photoPath[photoPath.size() - 4] != '.') return false;

    MarkLocation("XMP1");
    std::string bytes;
    const FileTimes photoTimes = TimesOf(photoPath);  // before the read changes the access time
    const FileStamp stamp = StampOf(photoPath);
    if (!ReadFileToString(photoPath, bytes)) return false;
    MarkLocation("XMP1.1");
    const auto segments = WalkJpegSegments(bytes);
    if (!segments || !EndsWithEndOfImage(bytes)) {
        WriteLog(" -- " + photoPath + " is not a complete JPEG; XMP not written");
        return false;
    }

    bool ok = true;
    const std::string sidecarPath = SidecarPathFor(photoPath);
    const std::vector<std::string> sidecars = FilesNamedIgnoringCase(sidecarPath);
    if (host.createSidecar()) {
        ok = sidecars.empty() ? WriteNewSidecar(host, sidecarPath, photoTimes) : UpdateSidecar(sidecars.front());
        MarkLocation("XMP1.2");
    } else {
        // Only this photo's own sidecar: other *.xmp files may hold a raw developer's edits.
        for (const std::string& sidecar : sidecars) ::unlink(sidecar.c_str());
    }

    if (FindXmpSegment(bytes, *segments)) {
        WriteLog(" -- Already has XMP Metadata. Updating.");
        ok = UpdateXmpSection(bytes, photoPath, stamp, photoTimes) && ok;
        MarkLocation("XMP1.2.2");
    } else {
        WriteLog(" -- Adding XMP data");
        ok = InsertNewXmpSection(host, bytes, photoPath, stamp, photoTimes) && ok;
        MarkLocation("XMP1.2.1");
    }
    return ok;
}
