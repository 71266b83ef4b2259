#include "Misc.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <exception>
#include <optional>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QStringDecoder>

#include "Globals.h"
#include "Paths.h"
#include "ReadAll.h"
#include "SafeReplace.h"
#include "ScopedFlag.h"
#include "Temporaries.h"
#include "Ui.h"
#include "UniqueFd.h"
#include "WriteAll.h"

namespace {
// ---------------------------------------------------------------- file writers

constexpr int kAppendRetries = 5;
constexpr int kRetryWaitMs = 100;

enum class WriteResult { Written, NoFile, WriteFailed };

struct WriteOutcome {
    WriteResult result;
    std::string reason;  // why the bytes could not be written (WriteFailed)
};

// Other copies of the program (and tests) take the same advisory lock, so a held file
// fails to open here just as a file opened without sharing would.
bool LockExclusive(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

int OpenLocked(const std::string& path, int flags, mode_t mode = 0)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    if (!LockExclusive(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The scheme all three writers share: create a missing file, replace an existing one
// whole (overwrite) or append to it after up to `retries` further opens 100 ms apart.
// `writer` names the writer in its trace marks; `traceSteps` adds the step marks of WSTF.
WriteOutcome WriteBytesToFile(std::string_view bytes, const std::string& path, bool overwrite,
                            int retries, const char* writer, bool traceSteps)
{
    enum class Mode { Create, Replace, Append };
    if (traceSteps)
        MarkLocation("WSTF1");

    // A file that appears while a new one is being written is then treated as the existing
    // file it is: appended to, or replaced.
    bool appeared = false;
    for (;;) {
        struct stat st {};
        const bool exists = appeared || ::stat(path.c_str(), &st) == 0;
        std::optional<HiddenTemporary> fresh;
        int fd = -1;
        Mode mode = Mode::Append;
        if (!exists) {
            // A new file is written under a hidden name and appears whole or not at all: a crash
            // never leaves an empty or cut file that the next run would take as real.
            mode = Mode::Create;
            fresh.emplace(FolderOfPath(path), NewTemporaryPrefix);
            fd = fresh->fd();
            if (traceSteps)
                MarkLocation("WSTF2: FileHandle = " + std::to_string(fd));
        } else if (overwrite) {
            mode = Mode::Replace;
            fd = OpenLocked(path, O_RDWR);  // held only as the lock while the new content takes its place
            if (traceSteps)
                MarkLocation("WSTF3: FileHandle = " + std::to_string(fd));
        } else {
            fd = OpenLocked(path, O_WRONLY | O_APPEND);
            for (int retry = 0; fd < 0 && retry < retries; ++retry) {
                ui().sleepMs(kRetryWaitMs);
                fd = OpenLocked(path, O_WRONLY | O_APPEND);
            }
            if (fd < 0)
                MarkLocation(std::string("In ") + writer + " can't get handle for " + path);
        }
        if (traceSteps)
            MarkLocation("WSTF5");
        if (fd < 0)
            return {WriteResult::NoFile, {}};
        if (traceSteps)
            MarkLocation("WSTF6");

        std::string reason;
        switch (mode) {
        case Mode::Create: {
            int err = WriteAll(fd, bytes);
            if (err == 0)
                err = fresh->keepMode(NewFileMode());
            if (err == 0)
                err = fresh->sync();
            if (err == 0)
                err = fresh->publish(NameOfPath(path), false);
            if (err == EEXIST && !appeared) {
                appeared = true;
                continue;
            }
            if (err == 0)
                fresh->syncFolder();
            else
                reason = SystemErrorText(err);
            break;
        }
        case Mode::Replace:
            reason = ReplaceFileContents(path, bytes);
            ::close(fd);
            break;
        case Mode::Append: {
            // A failed append is cut back to the old end, so no half-written text is left behind.
            struct stat before {};
            const off_t oldSize = ::fstat(fd, &before) == 0 ? before.st_size : 0;
            int err = WriteAll(fd, bytes);
            if (err != 0)
                (void)::ftruncate(fd, oldSize);
            if (::close(fd) != 0 && err == 0)
                err = errno;
            if (err != 0)
                reason = SystemErrorText(err);
            break;
        }
        }
        if (!reason.empty())
            return {WriteResult::WriteFailed, reason};
        return {WriteResult::Written, {}};
    }
}

std::string NoFileMessage(const std::string& path)
{
    return "Unable to create or open file " + path;
}

std::string WriteFailedMessage(const std::string& path, const std::string& reason)
{
    return "Unable to write file " + path + ":\r\n " + reason;
}

// The first `count` characters of UTF-8 text, never cutting a character in two.
std::string Utf8Prefix(const std::string& text, int count)
{
    std::size_t end = 0;
    for (int n = 0; n < count && end < text.size(); ++n) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return text.substr(0, end);
}

bool WriteText(const std::string& text, const AnsiString& path, bool overwrite, const std::string& shownText)
{
    const WriteOutcome outcome = WriteBytesToFile(text, path, overwrite, kAppendRetries, "WTTF", false);
    if (outcome.result == WriteResult::NoFile) {
        ui().showMessage(NoFileMessage(path) + " to write:\r\n " + shownText);
        return false;
    }
    if (outcome.result == WriteResult::WriteFailed) {
        ui().showMessage(WriteFailedMessage(path, outcome.reason));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- log

bool logWriting = false;  // re-entry guard: the writers' own trace marks must not log again
bool logFailing = false;  // the last entry could not be written; entries are skipped quietly
std::chrono::steady_clock::time_point logLastTry;
constexpr auto kLogRetryInterval = std::chrono::seconds(1);

std::string TimeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

// ---------------------------------------------------------------- tokens

std::ptrdiff_t Find(const std::string& text, const std::string& what)
{
    const auto at = text.find(what);
    return at == std::string::npos ? -1 : static_cast<std::ptrdiff_t>(at);
}
std::ptrdiff_t Find(const QString& text, const QString& what)
{
    return text.indexOf(what);
}
unsigned UnitValue(char unit)
{
    return static_cast<unsigned char>(unit);
}
unsigned UnitValue(QChar unit)
{
    return unit.unicode();
}

template <class Text>
Text CutToken(Text& source, const Text& delimiter, bool trim)
{
    std::ptrdiff_t at = -1;
    std::ptrdiff_t cut = static_cast<std::ptrdiff_t>(delimiter.size());
    // An empty delimiter would cut nothing forever: it counts as not found.
    if (delimiter.size() != 0)
        at = Find(source, delimiter);
    if (at < 0 && delimiter == Text("\r\n")) {
        at = Find(source, Text("\n"));
        cut = 1;
    }
    if (at < 0) {
        Text whole;
        whole.swap(source);
        return whole;
    }
    Text token = source.first(static_cast<std::size_t>(at));
    source.erase(source.begin(), source.begin() + at + cut);
    if (trim) {
        std::size_t begin = 0;
        std::size_t end = token.size();
        while (begin < end && UnitValue(token[begin]) <= 32)
            ++begin;
        while (end > begin && UnitValue(token[end - 1]) <= 32)
            --end;
        token = token.sliced(begin, end - begin);
    }
    return token;
}

// std::string spells first/sliced as substr.
struct ByteText : std::string {
    using std::string::string;
    explicit ByteText(std::string&& s) : std::string(std::move(s)) {}
    ByteText first(std::size_t n) const { return ByteText(substr(0, n)); }
    ByteText sliced(std::size_t pos, std::size_t n) const { return ByteText(substr(pos, n)); }
};

std::string CutByteToken(std::string& source, const AnsiString& delimiter, bool trim)
{
    ByteText text(std::move(source));
    ByteText token = CutToken<ByteText>(text, ByteText(std::string(delimiter)), trim);
    source = std::move(text);
    return token;
}
}  // namespace

// ---------------------------------------------------------------- public

AnsiString LogFilePath()
{
    return JoinPath(ProgramFolder, "Quenwick.log");
}

void WriteLog(const AnsiString& text)
{
    if (logWriting)
        return;
    const ScopedFlag writing(logWriting);

    // A log that cannot be written costs one message and one series of retries; after that
    // entries are dropped quietly, with one plain try at most once a second, until it works again.
    const auto now = std::chrono::steady_clock::now();
    if (logFailing && now - logLastTry < kLogRetryInterval)
        return;

    const std::string entry = TimeOfDay() + ": " + text + "\r\n";
    const std::string path = LogFilePath();
    if (!logFailing) {
        if (!WTTF(entry, path, false)) {
            logFailing = true;
            logLastTry = std::chrono::steady_clock::now();
        }
        return;
    }
    logLastTry = now;
    if (WriteBytesToFile(entry, path, false, 0, "WTTF", false).result == WriteResult::Written)
        logFailing = false;
}

void MarkLocation(const AnsiString& tag)
{
    WriteLog("Mark Location: " + tag);
}

bool ReadTextFileBytes(const AnsiString& path, std::string& bytes)
{
    bytes.clear();
    try {
        const Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat st {};
        // A writer of ours holding the file keeps us out, as an unshared open would.
        const bool opened = file.get() >= 0 && ::fstat(file.get(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                            ::flock(file.get(), LOCK_SH | LOCK_NB) == 0;
        if (!opened) {
            ui().showMessage("Unable to open file: " + path);
            return false;
        }
        if (ReadAll(file.get(), bytes) != 0) {
            bytes.clear();
            ui().showMessage("Can't open " + path);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        bytes.clear();
        ui().showMessage("Can't open " + path);
        return false;
    }
}

UnicodeString ReadTextFile(const UnicodeString& path)
{
    std::string bytes;
    if (!ReadTextFileBytes(path.toStdString(), bytes))
        return {};
    const auto zero = bytes.find('\0');
    if (zero != std::string::npos)
        bytes.resize(zero);
    // Invalid sequences become U+FFFD; a byte-order mark stays in the text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool WTTF(const AnsiString& text, const AnsiString& path, bool overwrite)
{
    return WriteText(text, path, overwrite, Utf8Prefix(text, 10));
}

bool WTTF(const UTF8String& text, const AnsiString& path, bool overwrite)
{
    return WriteText(text, path, overwrite, text);
}

bool WSTF(const std::string& bytes, const AnsiString& path, bool overwrite)
{
    const WriteOutcome outcome = WriteBytesToFile(bytes, path, overwrite, kAppendRetries, "WSTF", true);
    if (outcome.result == WriteResult::Written)
        return true;
    ui().showMessage(outcome.result == WriteResult::NoFile ? NoFileMessage(path)
                                                           : WriteFailedMessage(path, outcome.reason));
    MarkLocation("WSTF9");
    return false;
}

AnsiString NextToken(AnsiString& source, const AnsiString& delimiter, bool trim)
{
    return CutByteToken(source, delimiter, trim);
}

UTF8String NextToken(UTF8String& source, const AnsiString& delimiter, bool trim)
{
    return UTF8String(CutByteToken(source, delimiter, trim));
}

UnicodeString NextToken(UnicodeString& source, const AnsiString& delimiter, bool trim)
{
    return CutToken<QString>(source, QString::fromStdString(delimiter), trim);
}
