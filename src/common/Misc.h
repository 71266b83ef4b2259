#pragma once
// Log, whole-file reading, file writers with retries, tokenising.
#include <string>
#include "TextTypes.h"

// Appends "hh:mm:ss: text\r\n" to ProgramFolder + "Quenwick.log".
void WriteLog(const AnsiString& text);
// Logs "Mark Location: " + tag.
void MarkLocation(const AnsiString& tag);
// Path of the log file.
AnsiString LogFilePath();

// Whole file decoded as UTF-8 (stops at the first zero byte); empty after a message.
UnicodeString ReadTextFile(const UnicodeString& path);
// The same file's bytes as they are; false, after the same messages, when it cannot be read.
bool ReadTextFileBytes(const AnsiString& path, std::string& bytes);

// Writers: a missing file is created (written under a hidden name and published whole, never
// replacing a file that appeared meanwhile, which is then appended to or replaced); overwrite
// replaces the whole file safely; otherwise the text is appended, the open retried 5 times
// 100 ms apart. A file that another writer holds (advisory flock) counts as one that cannot be
// opened. True when all bytes were written; a failed write leaves the file as it was and shows
// a message.
bool WTTF(const AnsiString& text, const AnsiString& path, bool overwrite);
bool WTTF(const UTF8String& text, const AnsiString& path, bool overwrite);
bool WSTF(const std::string& bytes, const AnsiString& path, bool overwrite);

// Cuts the text before the first delimiter off the source (with the delimiter) and returns it,
// trimmed of units <= 32 when asked; "\r\n" falls back to a lone "\n" when the source holds
// no CR LF. Not found, or an empty delimiter: the whole source, untrimmed, and the source empties.
AnsiString NextToken(AnsiString& source, const AnsiString& delimiter, bool trim);
UTF8String NextToken(UTF8String& source, const AnsiString& delimiter, bool trim);
UnicodeString NextToken(UnicodeString& source, const AnsiString& delimiter, bool trim);
