#pragma once
// The web addresses of the online help: both pages lie in one folder of the maker's web server.
#include <QUrl>

struct HelpPages {
    QUrl main;   // "QuenwickHelp.html"
    QUrl index;  // "HelpIndex.html"

    // The two pages under one folder address (which ends in "/").
    static HelpPages InFolder(const QUrl& folder)
    {
        return {folder.resolved(QUrl(QStringLiteral("QuenwickHelp.html"))),
                folder.resolved(QUrl(QStringLiteral("HelpIndex.html")))};
    }
    static HelpPages Online() { return InFolder(QUrl(QString::fromLatin1(OnlineFolder))); }

    static constexpr const char* OnlineFolder = "http://quenwick.example.org/help/";
};
