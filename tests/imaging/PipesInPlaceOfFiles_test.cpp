// A pipe where the imaging layer opens a file by name (a picture, an entry of
// the shared thumbnail cache): opening it for reading would wait for a writer
// that never comes. Each opener passes it by as a file it cannot read.
#include <sys/stat.h>

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "imaging/GdipImage.h"
#include "imaging/Picture.h"
#include "imaging/ThumbnailCache.h"
#include "imaging/ThumbnailMaker.h"

namespace {

// Creates the parent folders first, since mkfifo does not. It returns false when something already
// exists at the path. Mode 0600 lets the owner read, so an opener would really block instead of
// failing on permissions.
bool MakePipe(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    return mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

} // namespace

TEST(PipesInPlaceOfFiles, CacheEntryIsPassedBy)
{
    for (const char* folder : {"normal", "large"}) {
        SCOPED_TRACE(folder);
        // Shared ownership, copied into the lambda, keeps the folder and the result alive for as
        // long as the lambda exists, even if the test has already given up on it.
        auto dir = std::make_shared<QTemporaryDir>();
        const QString picture = dir->filePath(QStringLiteral("r.jpg"));
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture, "JPEG"));
        const QString root = dir->filePath(QStringLiteral("thumbnails"));
        // The pipe gets exactly the name under which the cache would look for this picture, so the
        // lookup really meets it.
        ASSERT_TRUE(MakePipe(root + QLatin1Char('/') + QLatin1String(folder) + QLatin1Char('/')
            + TThumbnailCache::CacheName(TThumbnailCache::FileUri(picture))));
        auto made = std::make_shared<TThumbnailResult>();
        ASSERT_TRUE(FinishesWithin(10000, [dir, picture, root, made] {
            const TThumbnailCache cache(root);
            *made = MakeThumbnail(picture, 80, 67, &cache);
        })) << "the cache entry's reader waited on the pipe";
        EXPECT_TRUE(made->Decoded);
        // 640 × 480 into 80 × 67 scales by min(80/640, 67/480) = 0.125, giving 80 × 60. The
        // thumbnail therefore came from the picture itself.
        EXPECT_EQ(made->Thumbnail.size(), QSize(80, 60));
    }
}

TEST(PipesInPlaceOfFiles, PictureIsAFailedDecode)
{
    auto dir = std::make_shared<QTemporaryDir>();
    const QString pipe = dir->filePath(QStringLiteral("p.jpg"));
    ASSERT_TRUE(MakePipe(pipe));
    auto results = std::make_shared<std::vector<bool>>();
    ASSERT_TRUE(FinishesWithin(10000, [dir, pipe, results] {
        results->push_back(TGdipImage::FromFile(pipe).IsValid());
        results->push_back(MakeThumbnail(pipe, 80, 67).Decoded);
        TPicture picture;
        // A throw is the failure expected from LoadFromFile; catching it here turns it into a
        // false and keeps it inside the lambda.
        try {
            picture.LoadFromFile(pipe);
            results->push_back(true);
        } catch (...) {
            results->push_back(false);
        }
    })) << "a picture reader waited on the pipe";
    // Three entries also prove that each of the three openers was reached and returned.
    EXPECT_EQ(*results, std::vector<bool>({false, false, false}));
}
