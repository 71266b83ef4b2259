#include "UnreadablePhotos.h"

bool UnreadablePhotos::stillAsReported(const AnsiString& name, const FileStamp& now) const {
    const auto photo = photos_.find(name);
    return photo != photos_.end() && photo->second == now;
}
