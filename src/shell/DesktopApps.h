// The desktop's content types and applications, through GIO: the content
// type of a file, its description, the applications registered, recommended
// and chosen as default for a type, and launching one of them on a file. A
// launch hands the file to the application as one argument (a path or a URI,
// as its desktop entry asks), never through a shell command line. GIO's types
// stay in DesktopApps.cpp. No state of ours; GIO reads the XDG folders once
// per process. UI thread for launches; the type queries on any thread.
#pragma once

#include <QList>
#include <QString>

struct TDesktopApp {
    // The desktop entry's id ("viewer.desktop").
    QString Id;
    QString Name;
    // The icon theme's name for its icon, or empty.
    QString IconName;
    // The entry's command line, for people.
    QString CommandLine;
};

// The content type of a file or folder ("image/jpeg", "inode/directory"),
// from its name and, for files, its first bytes. Empty when it is missing.
QString ContentTypeOfFile(const QString& path);
// The content type a file of that name would have, from the name alone.
QString ContentTypeOfName(const QString& fileName);
// "JPEG image" and the like.
QString ContentTypeDescription(const QString& contentType);

// Every application registered for the type, the recommended ones first.
QList<TDesktopApp> AppsForContentType(const QString& contentType);
// Applications recommended for the type (the default one among them).
QList<TDesktopApp> RecommendedAppsForContentType(const QString& contentType);
// The default application of the type; an empty Id when there is none.
TDesktopApp DefaultAppForContentType(const QString& contentType);
// The application the "edit" verb maps to: the first recommended one that is
// not the default one, else the default one.
TDesktopApp EditAppForContentType(const QString& contentType);

// Starts the application AppId on Path. False, with the reason in Error,
// when the entry is missing or it could not be started.
bool LaunchDesktopApp(const QString& appId, const QString& path, QString* error = nullptr);
