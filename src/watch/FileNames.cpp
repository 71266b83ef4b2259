/*
 * Name helpers for watching: recognizes photos by their last four characters, splits a name into a
 * trimmed base and its extension, and checks a catalog number before it becomes a name, sending
 * any refusal to both the log and the operator.
 */
#include "FileNames.h"

#include <algorithm>

#include "CatalogNumber.h"
#include "Misc.h"
#include "Ui.h"

namespace {
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }
}  // namespace

bool IsJpegName(const AnsiString& name) {
    const std::size_t n = name.size();
    // A name of four characters or fewer is taken whole, so ".JPG" passes, while "a.jp" fails the
    // dot test.
    const AnsiString tail = n <= 4 ? name : name.substr(n - 4);
    if (tail.size() != 4 || tail[0] != '.') return false;
    for (std::size_t i = 1; i < 4; ++i) {
        // Only ASCII letters are folded, so "photo.JpG" matches.
        const char upper = (tail[i] >= 'a' && tail[i] <= 'z') ? static_cast<char>(tail[i] - 'a' + 'A') : tail[i];
        if (upper != "JPG"[i - 1]) return false;
    }
    return true;
}

AnsiString SplitFileName(const AnsiString& name, AnsiString& extension) {
    // The first dot counts: "a.b.jpg" gives base "a" and extension ".b.jpg".
    const std::size_t dot = name.find('.');
    if (dot == AnsiString::npos) {
        extension.clear();
        return {};
    }
    extension = name.substr(dot);
    std::size_t begin = 0, end = dot;
    while (begin < end && IsBlankOrControl(name[begin])) ++begin;
    while (end > begin && IsBlankOrControl(name[end - 1])) --end;
    return name.substr(begin, end - begin);
}

bool CheckBaseName(const AnsiString& catalogNumber, const AnsiString& name) {
    const char* const refusal = CatalogNumberRefusal(catalogNumber);
    if (refusal == nullptr) return true;
    // Control characters shown as "?": the message must stay readable.
    AnsiString shown = catalogNumber;
    std::replace_if(shown.begin(), shown.end(), [](char c) { return static_cast<unsigned char>(c) < ' ' || c == '\x7f'; }, '?');
    const AnsiString text = "Catalog number \"" + shown + "\" " + refusal + ": " + name + " stays in the watched folder";
    WriteLog(text);
    ui().showMessage(text);
    return false;
}
