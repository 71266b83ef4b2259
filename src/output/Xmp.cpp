#include "Xmp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "CompanionOwnership.h"
#include "FileStamp.h"
#include "FileSystem.h"
#include "Globals.h"
#include "JpegSegments.h"
#include "Misc.h"
#include "OurSidecar.h"
#include "OwnWrites.h"
#include "Paths.h"
#include "ReadAll.h"
#include "Ui.h"
#include "UniqueFd.h"
#include "XmpUpdate.h"

namespace {

// A name without its three-character extension.
std::string WithoutExtension(const std::string& name) { return name.substr(0, name.size() - 4); }

// The photo's own sidecars: files named like it with ".xmp" in any letter case that belong to it
// and to no other photo of the folder (IsOwnCompanion). The exact name comes first.
std::vector<std::string> OwnSidecars(const std::string& photoPath) {
    const std::string folder = FolderOfPath(photoPath);
    const std::string photoBase = WithoutExtension(NameOfPath(photoPath));
    std::vector<std::string> photoBases;
    for (const std::string& name : ListFolderFiles(folder, "*.jpg")) photoBases.push_back(WithoutExtension(name));
    const std::string exactName = NameOfPath(SidecarPathFor(photoPath));
    std::vector<std::string> own;
    for (const std::string& name : ListFolderFiles(folder, "*.xmp")) {
        if (!SameNameNoCase(name, exactName) || !IsOwnCompanion(photoBase, WithoutExtension(name), photoBases)) continue;
        const std::string path = JoinPath(folder, name);
        if (name == exactName) own.insert(own.begin(), path);
        else own.push_back(path);
    }
    return own;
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

// An edit that left properties out is written for the rest, but never counted as complete.
bool ReportIncomplete(const XmpEditResult& result, const std::string& path) {
    ReportNotes(result.notes);
    if (result.notes.empty()) return true;
    WriteLog(" -- XMP written to " + path + " without " + std::to_string(result.notes.size()) + " value(s)");
    return false;
}

// Replaces the file only when nobody changed it since we read it. A changed file gets a new
// modification time, as backup tools that compare size and time need; an unchanged one is left.
bool ReplaceIfUnchanged(const std::string& path, const std::string& bytes, const std::string& oldBytes,
                        const FileStamp& stamp) {
    if (bytes == oldBytes) return true;
    if (!(StampOf(path) == stamp)) {
        WriteLog(" -- " + path + " changed while its XMP was prepared; left as it is");
        return false;
    }
    // The safe whole-file replace: a failure leaves the old file as it was and is shown.
    if (!WSTF(bytes, path, true)) return false;
    // The move right after this must not take our fresh modification time for a camera still writing.
    RememberOwnWrite(path, bytes.size());
    return true;
}

bool UpdateSidecar(const std::string& sidecarPath) {
    std::string text;
    const FileStamp stamp = StampOf(sidecarPath);
    if (!ReadFileToString(sidecarPath, text)) return false;
    const XmpEditResult result = UpdateXmpText(text, UpdateProperties());
    if (!result.ok) {
        ReportFailure(result, sidecarPath);
        return false;
    }
    const bool complete = ReportIncomplete(result, sidecarPath);
    return ReplaceIfUnchanged(sidecarPath, result.bytes, text, stamp) && complete;
}

bool WriteNewSidecar(const OutputHost& host, const std::string& sidecarPath) {
    const std::string text = BuildNewSidecarText(NewPacketProperties(host));
    MarkLocation("Fill-3");
    WriteLog("Writing " + sidecarPath);
    if (!WTTF(UTF8String(text), sidecarPath, true)) return false;
    RememberOwnWrite(sidecarPath, text.size());
    return true;
}

bool InsertNewXmpSection(const OutputHost& host, const std::string& bytes, const std::string& path,
                         const FileStamp& stamp) {
    const std::string payload = BuildNewXmpPayload(NewPacketProperties(host));
    MarkLocation("Fill-3");
    const XmpEditResult result = InsertJpegXmp(bytes, payload);
    if (!result.ok) {
        ReportFailure(result, path);
        return false;
    }
    MarkLocation("CN3");
    const bool written = ReplaceIfUnchanged(path, result.bytes, bytes, stamp);
    MarkLocation("CN4");
    if (written) WriteLog(" -- Created new XMP section");
    return written;
}

bool UpdateXmpSection(const std::string& bytes, const std::string& path, const FileStamp& stamp) {
    MarkLocation("UDXMP1");
    MarkLocation("GetXMP");
    const XmpEditResult result = UpdateJpegXmp(bytes, UpdateProperties());
    MarkLocation("UDXMP2");
    if (!result.ok) {
        ReportFailure(result, path);
        return false;
    }
    const bool complete = ReportIncomplete(result, path);
    return ReplaceIfUnchanged(path, result.bytes, bytes, stamp) && complete;
}

}  // namespace

bool ReadFileToString(const std::string& path, std::string& bytes) {
    MarkLocation("RF1: " + path);
    bytes.clear();
    const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int error = file.get() < 0 ? errno : ReadAll(file.get(), bytes);
    if (error != 0) {
        bytes.clear();
        WriteLog("Unable to read " + path + ": " + SystemErrorText(error));
        return false;
    }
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
    const FileStamp stamp = StampOf(photoPath);
    if (!ReadFileToString(photoPath, bytes)) return false;
    MarkLocation("XMP1.1");
    const auto segments = WalkJpegSegments(bytes);
    if (!segments || !EndsWithEndOfImage(bytes)) {
        WriteLog(" -- " + photoPath + " is not a complete JPEG; XMP not written");
        return false;
    }

    bool ok = true;
    const std::vector<std::string> sidecars = OwnSidecars(photoPath);
    if (host.createSidecar()) {
        ok = sidecars.empty() ? WriteNewSidecar(host, SidecarPathFor(photoPath)) : UpdateSidecar(sidecars.front());
        MarkLocation("XMP1.2");
    } else {
        // Only a sidecar of ours goes: any other file of the name (a raw developer's edits of
        // IMG_0001.CR2, say) moves with the photo as its companion.
        for (const std::string& sidecar : sidecars) DeleteIfOurSidecar(sidecar);
    }

    if (FindXmpSegment(bytes, *segments)) {
        WriteLog(" -- Already has XMP Metadata. Updating.");
        ok = UpdateXmpSection(bytes, photoPath, stamp) && ok;
        MarkLocation("XMP1.2.2");
    } else {
        WriteLog(" -- Adding XMP data");
        ok = InsertNewXmpSection(host, bytes, photoPath, stamp) && ok;
        MarkLocation("XMP1.2.1");
    }
    return ok;
}
