#include "imaging/ThumbnailCache.h"

#include <cstdio>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>

#include "imaging/PngChunks.h"
#include "shell/FileAccess.h"
#include "shell/FileNames.h"
#include "shell/UserFolders.h"

namespace {

// Cached thumbnails are at most "large"; anything far bigger is not a
// thumbnail and is not decoded at all.
constexpr int kMaxCachedSide = 2 * TThumbnailCache::LargeSide;
// A PNG of that side takes at most 2 MB up to the end of its image data
// (16-bit RGBA, stored without compression); anything larger is no
// thumbnail either.
constexpr qint64 kMaxEntryBytes = 4 << 20;

const char* const kUriKey = "Thumb::URI";
const char* const kMTimeKey = "Thumb::MTime";

// The bytes GLib leaves unescaped in the path of a file URI.
bool isPathSafe(unsigned char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
    case ',': case '-': case '.': case '/': case ':': case '=': case '@': case '_': case '~':
        return true;
    default:
        return false;
    }
}

// Creates folder (and its parents) with mode 0700 for what it creates, as
// the cache keeps other users out.
bool makePrivateFolder(const QString& folder)
{
    QFileInfo info(folder);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (parent != folder && !makePrivateFolder(parent))
        return false;
    if (!QDir().mkdir(folder) && !QFileInfo(folder).isDir())
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

} // namespace

TThumbnailCache::TThumbnailCache(const QString& root)
    : FRoot(root.isEmpty() ? DefaultRoot() : root)
{
}

QString TThumbnailCache::DefaultRoot()
{
    return UserCacheFolder() + QStringLiteral("/thumbnails");
}

QByteArray TThumbnailCache::FileUri(const QString& path)
{
    // The name's own bytes, whatever they are: two names that differ only in
    // bytes that are not UTF-8 are two entries.
    const QByteArray bytes = EncodeFileName(QFileInfo(path).absoluteFilePath());
    QByteArray uri("file://");
    uri.reserve(uri.size() + bytes.size() * 3);
    static const char hex[] = "0123456789ABCDEF";
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isPathSafe(c)) {
            uri += ch;
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri;
}

QString TThumbnailCache::CacheName(const QByteArray& uri)
{
    return QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex()) +
           QStringLiteral(".png");
}

QSize TThumbnailCache::FittedSize(const QSize& picture, int side)
{
    const int w = picture.width();
    const int h = picture.height();
    if (w <= 0 || h <= 0)
        return QSize();
    if (w <= side && h <= side)
        return picture;
    if (w >= h)
        return QSize(side, std::max(1, static_cast<int>((static_cast<qint64>(h) * side + w / 2) / w)));
    return QSize(std::max(1, static_cast<int>((static_cast<qint64>(w) * side + h / 2) / h)), side);
}

qint64 TThumbnailCache::FileMTime(const QString& path)
{
    const TFileStatus status = StatFile(path);
    if (status.Kind == TFileKind::Missing)
        return -1;
    return status.Modified.toSecsSinceEpoch();
}

QImage TThumbnailCache::Lookup(const QString& path, const QSize& uprightSize, int minLongSide) const
{
    const qint64 mtime = FileMTime(path);
    if (mtime < 0 || uprightSize.isEmpty())
        return QImage();
    const QByteArray uri = FileUri(path);
    const QString name = CacheName(uri);
    const qint64 w = uprightSize.width();
    const qint64 h = uprightSize.height();
    const int wanted = static_cast<int>(std::min<qint64>(minLongSide, std::max(w, h)));
    for (const char* folder : {"normal", "large"}) {
        // Only what comes before the end of the image data is read, the text
        // within a small limit: an entry padded with text costs a few reads.
        QFile file;
        TPngHead head;
        if (!OpenRegularFile(FRoot + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/') + name, file) ||
            !ReadPngHead(file, kMaxEntryBytes, head))
            continue;
        file.close();
        const auto uriText = head.Text.find(kUriKey);
        const auto mtimeText = head.Text.find(kMTimeKey);
        if (uriText == head.Text.end() || uriText->second != uri || mtimeText == head.Text.end())
            continue;
        bool ok = false;
        if (mtimeText->second.toLongLong(&ok) != mtime || !ok)
            continue;
        QBuffer picture(&head.Picture);
        picture.open(QIODevice::ReadOnly);
        QImageReader reader(&picture, "png");
        const QSize size = reader.size();
        if (!size.isValid() || size.isEmpty() || size.width() > kMaxCachedSide || size.height() > kMaxCachedSide)
            continue;
        if (std::max(size.width(), size.height()) < wanted)
            continue;
        // Upright picture and thumbnail share their shape up to a pixel of
        // rounding on either side.
        if (std::llabs(size.width() * h - size.height() * w) > w + h)
            continue;
        QImage image;
        if (!reader.read(&image) || image.size() != size)
            continue;
        return image;
    }
    return QImage();
}

int TThumbnailCache::SideFor(int longSide)
{
    return longSide <= NormalSide ? NormalSide : LargeSide;
}

bool TThumbnailCache::StoreNormal(const QString& path, qint64 mtime, const QImage& upright) const
{
    return Store(path, mtime, upright, NormalSide);
}

bool TThumbnailCache::Store(const QString& path, qint64 mtime, const QImage& upright, int side) const
{
    if (upright.isNull() || mtime < 0 || (side != NormalSide && side != LargeSide))
        return false;
    const QSize size = FittedSize(upright.size(), side);
    QImage image = upright.size() == size ? upright
                                          : upright.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return WriteEntry(side == NormalSide ? QStringLiteral("normal") : QStringLiteral("large"), path, mtime, image);
}

bool TThumbnailCache::StoreFailure(const QString& path, qint64 mtime) const
{
    if (mtime < 0)
        return false;
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return WriteEntry(QStringLiteral("fail/mirel-") + QStringLiteral(MIREL_VERSION), path, mtime, image);
}

bool TThumbnailCache::WriteEntry(const QString& folder, const QString& path, qint64 mtime, QImage image) const
{
    const QString dir = FRoot + QLatin1Char('/') + folder;
    if (!makePrivateFolder(dir))
        return false;
    // Encoded without text (the picture's own text keys stay behind), then
    // the keys go in as tEXt chunks: Qt's writer would compress long values,
    // and readers of the cache look for the keys in tEXt only.
    const QImage pixels(image.constBits(), image.width(), image.height(), image.bytesPerLine(), image.format());
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!QImageWriter(&buffer, "png").write(pixels))
        return false;
    const QByteArray uri = FileUri(path);
    const QByteArray png = WithPngText(encoded, {{kUriKey, uri},
                                                 {kMTimeKey, QByteArray::number(mtime)},
                                                 {"Software", QByteArrayLiteral("Mirel " MIREL_VERSION)}});
    if (png.isEmpty())
        return false;

    // A new file of mode 0600 under a temporary name, renamed over the entry
    // once complete: readers never see half a PNG.
    QTemporaryFile file(dir + QStringLiteral("/mirel-XXXXXX.png"));
    if (!file.open())
        return false;
    if (!WriteAllBytes(static_cast<int>(file.handle()), png)) {
        file.close();
        return false;
    }
    file.close();
    const QString target = dir + QLatin1Char('/') + CacheName(uri);
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return false;
    file.setAutoRemove(false);
    return true;
}

void TThumbnailCache::Forget(const QString& path) const
{
    Forget(QStringList {path});
}

void TThumbnailCache::Forget(const QStringList& paths) const
{
    // Only the folders there are: most caches hold two of the four sizes.
    const QDir root(FRoot);
    QStringList folders;
    for (const QString& size : {QStringLiteral("normal"), QStringLiteral("large"), QStringLiteral("x-large"),
                                QStringLiteral("xx-large")})
        if (root.exists(size))
            folders << root.filePath(size) + QLatin1Char('/');
    for (const QString& program :
         QDir(root.filePath(QStringLiteral("fail"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        folders << root.filePath(QStringLiteral("fail/") + program) + QLatin1Char('/');
    if (folders.isEmpty())
        return;
    for (const QString& path : paths) {
        const QString name = CacheName(FileUri(QFileInfo(path).absoluteFilePath()));
        for (const QString& folder : folders)
            QFile::remove(folder + name);
    }
}
