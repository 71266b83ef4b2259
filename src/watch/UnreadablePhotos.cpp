/*
 * Compares a reported photo's remembered stamp with its current one.
 */
#include "UnreadablePhotos.h"

bool UnreadablePhotos::stillAsReported(const AnsiString& name, const std::string& path) const {
    const auto photo = photos_.find(name);
    return photo != photos_.end() && photo->second == StampOf(path);
}
