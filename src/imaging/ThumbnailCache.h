// TThumbnailCache: the desktop's shared thumbnail cache ($XDG_CACHE_HOME/
// thumbnails, as file managers keep it): finds a valid upright thumbnail of a
// file in normal/ and large/, writes the normal (128 pixel) or, for a
// thumbnail that needs more pixels, the large (256 pixel) one after a
// picture was decoded, and the fail/ entry of this program when it could not
// be. An entry is read only up to the end of its image data, its text within
// a small limit (PngChunks.h), and its keys are written as plain tEXt chunks.
// Holds only its root folder: thread-safe, used from worker threads. Any
// trouble with the cache (unreadable, truncated, stale, not writable) is a
// miss or a skipped write, never an error for the caller.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

class TThumbnailCache {
public:
    // Side of the "normal" and "large" thumbnails.
    static constexpr int NormalSide = 128;
    static constexpr int LargeSide = 256;

    // root is the thumbnails folder itself; DefaultRoot() when empty.
    explicit TThumbnailCache(const QString& root = QString());

    // $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails.
    static QString DefaultRoot();
    // The file's URI as the desktop writes it: "file://" and the absolute
    // path's bytes, percent-escaped the way GLib escapes file names.
    static QByteArray FileUri(const QString& path);
    // The cache file name of a URI: its MD5 in hex plus ".png".
    static QString CacheName(const QByteArray& uri);
    // The size of a thumbnail of a picture of this size in a box of side
    // pixels: fitted, never enlarged.
    static QSize FittedSize(const QSize& picture, int side);
    // The side of the entry a thumbnail of longSide pixels is made from:
    // NormalSide while that has the pixels, else LargeSide (a thumbnail
    // larger still is reduced from its own decode and kept as a large one).
    static int SideFor(int longSide);
    // The file's modification time in whole seconds as the cache records it,
    // -1 when the file cannot be read. Taken before decoding, so that a file
    // changed meanwhile gets a stale entry, never a wrong valid one.
    static qint64 FileMTime(const QString& path);

    QString Root() const { return FRoot; }

    // The smallest cached thumbnail of path (normal, then large) that is
    // valid for the file as it is now (URI and modification time match),
    // has the shape of an upright picture of uprightSize and whose longer
    // side reaches minLongSide (or the picture's own when that is smaller).
    // Null when there is none.
    QImage Lookup(const QString& path, const QSize& uprightSize, int minLongSide) const;

    // Writes the normal thumbnail of path from upright, the upright picture
    // or a reduced copy of it at least NormalSide pixels on its longer side
    // (or the picture itself when that is smaller). False when nothing was
    // written.
    bool StoreNormal(const QString& path, qint64 mtime, const QImage& upright) const;
    // The same for the entry of Side pixels: NormalSide into normal/,
    // LargeSide into large/ (any other side writes nothing).
    bool Store(const QString& path, qint64 mtime, const QImage& upright, int side) const;
    // Writes this program's fail/ entry for a file that could not be decoded.
    bool StoreFailure(const QString& path, qint64 mtime) const;
    // Removes every entry of path (all sizes and every program's fail/
    // entry): for a file that changed but keeps its modification time, or
    // that is renamed or moved away.
    void Forget(const QString& path) const;
    // The same for many files, looking at the cache's folders once.
    void Forget(const QStringList& paths) const;

private:
    bool WriteEntry(const QString& folder, const QString& path, qint64 mtime, QImage image) const;

    QString FRoot;
};
