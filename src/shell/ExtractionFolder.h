// The private folder below the temporary folder where archive members are
// extracted, and each running instance's own folder inside it. Any thread;
// one TExtractionFolder is made and destroyed on one thread.
#pragma once

#include <QString>

// Returns "<temp>/~Mirel/" (with trailing "/"), created with mode 0700. When
// that name exists as a link, as a non-folder, or belongs to another user, a
// new private folder "<temp>/~Mirel-XXXXXX/" is made instead, so that nobody
// else can plant or read what is extracted. Empty when nothing could be made.
QString PrepareExtractionFolder(const QString& tempRoot);

// TExtractionFolder: this process's own extraction folder,
// "<base>/run-<pid>-XXXXXX/" below the folder PrepareExtractionFolder gives.
// The process holds a lock on it for as long as it lives; the system lets go
// of the lock when the process ends, however it ends. So the next instance
// tells the folders of instances that are gone (killed, crashed) from those
// of running ones, and removes them with everything in them when it starts.
// Owns the lock and removes its own folder when it goes.
class TExtractionFolder {
public:
    explicit TExtractionFolder(const QString& tempRoot);
    ~TExtractionFolder();
    TExtractionFolder(const TExtractionFolder&) = delete;
    TExtractionFolder& operator=(const TExtractionFolder&) = delete;

    // With a trailing "/"; empty when no folder could be made.
    QString Path() const { return FPath; }

    // Removes what instances that are gone left in Base (a folder given by
    // PrepareExtractionFolder): their folders, and anything else that is
    // not the folder of a running instance. The number of entries removed.
    static int RemoveAbandoned(const QString& base);

private:
    QString FPath;
    int FLock = -1;
};
