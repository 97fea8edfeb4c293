// The metafile picture class: registered for ".wmf" and ".emf", loaded and
// drawn through the picture container, and refusing what is no metafile.
#include <QBuffer>

#include <gtest/gtest.h>

#include "ImagingTestSupport.h"
#include "common/TestSupport.h"
#include "imaging/GdipImage.h"
#include "imaging/MetafileGraphic.h"
#include "imaging/Picture.h"
#include "imaging/PictureFormats.h"

namespace {

// The extension is looked up once in each case, "wmf" and "EMF", so one entry class has to answer
// for both whatever the letters' case.
TEST(MetafileGraphic, RegisteredForWmfAndEmf)
{
    for (const char* ext : {"wmf", "EMF"}) {
        const TPictureFormats::TEntry* entry = PictureFormats().Find(QString::fromLatin1(ext));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->ClassName, QStringLiteral("TMetafile"));
    }
    TPicture picture;
    picture.LoadFromFile(TestDataPath(QStringLiteral("metafile/wmf/2doorvan.wmf")));
    ASSERT_NE(picture.Graphic(), nullptr);
    // The expected size comes from reading the same file directly, so the test holds no numbers
    // that depend on the sample.
    const TGdipImage image = TGdipImage::FromFile(TestDataPath(QStringLiteral("metafile/wmf/2doorvan.wmf")));
    EXPECT_EQ(picture.Width(), image.Width());
    EXPECT_EQ(picture.Height(), image.Height());
    TBitmap canvas(picture.Width(), picture.Height());
    // Black everywhere first: a second colour on the canvas can then only have come from Draw.
    canvas.Fill(0, 0, 0);
    picture.Graphic()->Draw(canvas, 0, 0);
    EXPECT_GE(ColourCount(canvas.AsQImage().convertToFormat(QImage::Format_RGB32)), 2);

    QBuffer junk;
    junk.setData("not a metafile at all");
    junk.open(QIODevice::ReadOnly);
    TMetafileGraphic graphic;
    // Caught by hand because the message is compared too; EXPECT_THROW would check the type alone.
    try {
        graphic.LoadFromStream(junk);
        ADD_FAILURE() << "junk loaded";
    } catch (const EPictureError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Metafile is not valid"));
    }
}

} // namespace
