#include <cerrno>
#include <sys/stat.h>
#include "Misc.h"
#include "Renamer.h"

namespace {
constexpr std::size_t LogLimit = 200000;  // characters

bool IsCharacterStart(unsigned char byte)
{
    return (byte & 0xC0) != 0x80;
}
}  // namespace

void PruneLogFile()
{
    const AnsiString path = LogFilePath();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return;  // first start: nothing logged yet

    const AnsiString text = ToAnsi(ReadTextFile(ToUnicode(path)));
    std::size_t characters = 0;
    for (unsigned char byte : text) characters += IsCharacterStart(byte);
    if (characters <= LogLimit) return;

    // Keep from character position n / 2 (counted from 1) to the end; the cut may fall mid-line
    // but never inside a character.
    const std::size_t firstKept = characters / 2 - 1;  // counted from 0
    std::size_t seen = 0;
    std::size_t offset = 0;
    for (; offset < text.size(); ++offset) {
        if (!IsCharacterStart(static_cast<unsigned char>(text[offset]))) continue;
        if (seen++ == firstKept) break;
    }
    WTTF(text.substr(offset), path, true);
    WriteLog("Pruning log file");
}
