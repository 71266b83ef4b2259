#pragma once
// The program's three text types. The system code page is UTF-8, so AnsiString and
// UTF8String hold the same bytes; UTF8String is its own type only so that the writers
// can keep their two overloads apart.
#include <string>
#include <QString>

using AnsiString = std::string;

class UTF8String : public std::string {
public:
    using std::string::string;
    UTF8String() = default;
    explicit UTF8String(const std::string& s) : std::string(s) {}
    explicit UTF8String(std::string&& s) : std::string(std::move(s)) {}
};

using UnicodeString = QString;

inline AnsiString ToAnsi(const UnicodeString& s) { return s.toStdString(); }
inline UnicodeString ToUnicode(const std::string& s) { return QString::fromStdString(s); }
