#pragma once
// Chooses, through the test hooks, which way a name is given without replacing: the refusing
// rename, the hard link, or the reservation that file systems refusing both need (exFAT through
// FUSE: renameat2 NOREPLACE gives EINVAL, link EPERM, and fchmod may give ENOSYS).
#include <string>
#include "FileSystem.h"

enum class PublishWay { RefusingRename, HardLink, Reservation };
inline constexpr PublishWay AllPublishWays[] = {PublishWay::RefusingRename, PublishWay::HardLink,
                                                PublishWay::Reservation};

inline std::string WayName(PublishWay way) {
    switch (way) {
    case PublishWay::RefusingRename: return "by refusing rename";
    case PublishWay::HardLink: return "by hard link";
    case PublishWay::Reservation: return "by reservation, no mode changes";
    }
    return {};
}

// Sets the hooks for the way while it lives.
class PretendFileSystem {
public:
    explicit PretendFileSystem(PublishWay way) {
        FileSystemTestHooks::PretendNoRefusingRename(way != PublishWay::RefusingRename);
        FileSystemTestHooks::PretendNoHardLinks(way == PublishWay::Reservation);
        FileSystemTestHooks::PretendNoModeChange(way == PublishWay::Reservation);
    }
    ~PretendFileSystem() {
        FileSystemTestHooks::PretendNoRefusingRename(false);
        FileSystemTestHooks::PretendNoHardLinks(false);
        FileSystemTestHooks::PretendNoModeChange(false);
    }
    PretendFileSystem(const PretendFileSystem&) = delete;
    PretendFileSystem& operator=(const PretendFileSystem&) = delete;
};
