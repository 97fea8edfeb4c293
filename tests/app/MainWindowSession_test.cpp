// What the main window keeps between runs when the session ends at an awkward
// moment, and which picture it comes back to when names differ in case alone.
#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "app/fMain.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "widgets/MessageBox.h"

namespace {

// Gives each test its own settings file and picture folder below a temporary directory, so that
// runs share nothing.
class MainWindowSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ini = dir.filePath(QStringLiteral("mirel.ini"));
        pictures = dir.filePath(QStringLiteral("pictures"));
        QDir().mkpath(pictures);
        // A real message box would wait for a click that never comes, so boxes are swallowed here.
        TMessageBox::SetShower([](QWidget*, const QString&, const QString&, TMessageBox::TKind) {});
    }
    // The shower is shared by the whole program and would otherwise carry over into later tests.
    void TearDown() override { TMessageBox::SetShower(nullptr); }

    // The copy may get another name than its source, which lets a test build names that differ
    // only in case.
    void Copy(const char* source, const char* name)
    {
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("camera/") + QLatin1String(source)),
            pictures + QLatin1Char('/') + QLatin1String(name)));
    }
    void WriteIni(const QByteArray& text)
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QString Saved(const char* section, const char* key) const
    {
        // The fallback text tells a key that is absent from one saved empty.
        return TIniFile(ini).ReadString(QLatin1String(section), QLatin1String(key), QStringLiteral("(missing)"));
    }
    static void Settle(TfMain& w)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.StartupBusy(); }, 30000)) << "start-up never ended";
    }

    QTemporaryDir dir;
    QString ini;
    QString pictures;
};

} // namespace

TEST_F(MainWindowSession, ClosingDuringStartUpKeepsTheLastPictureAndRunsNoLaterStep)
{
    Copy("Canon_40D.jpg", "Canon_40D.jpg");
    Copy("Nikon_D70.jpg", "Nikon_D70.jpg");
    WriteIni("[Tree]\nInitPath=" + QFile::encodeName(pictures) + "/\n[View]\nLastSelectImage=Nikon_D70.jpg\n");
    auto w = std::make_unique<TfMain>(true, ini);
    bool closed = false;
    // The window closes while start-up reads the first folder of its path.
    w->VornDirFileTree1->OnUpdateNode = [&](QObject*) {
        // The hook may be called again, even as a result of closing, so the flag lets close() run
        // once only.
        if (!closed) {
            closed = true;
            w->close();
        }
    };
    // The hook has to be in place before this call, as start-up follows from showing the window.
    w->show();
    Settle(*w);
    ASSERT_TRUE(closed);
    // No picture was selected yet when the window closed, so saving the current selection would
    // have wiped the name from the file.
    EXPECT_EQ(Saved("View", "LastSelectImage"), QStringLiteral("Nikon_D70.jpg"));
    EXPECT_FALSE(w->VornDirFileTree1->OnChange) << "no handler goes back in after destruction began";
    EXPECT_EQ(w->ThumbView->Count(), 0) << "no listing started after destruction began";
}

TEST_F(MainWindowSession, LastSelectedPictureIsFoundByItsExactName)
{
    Copy("Canon_40D.jpg", "Canon_40D.jpg");
    // This needs a file system that tells case apart. Elsewhere the name is already taken and
    // QFile::copy() fails.
    Copy("Nikon_D70.jpg", "canon_40d.jpg");
    // Both names are tried, because a search that ignored case and took the first hit would pass
    // for one of them and fail for the other.
    for (const char* name : {"canon_40d.jpg", "Canon_40D.jpg"}) {
        SCOPED_TRACE(name);
        WriteIni(QByteArray("[View]\nLastSelectImage=") + name + "\n");
        auto w = std::make_unique<TfMain>(true, ini, QStringList {pictures});
        w->show();
        Settle(*w);
        ASSERT_EQ(w->ThumbView->Count(), 2);
        const int selected = w->ThumbView->ItemIndex();
        ASSERT_GE(selected, 0);
        EXPECT_EQ(w->ThumbView->ItemCaption(selected), QLatin1String(name));
        // The window has to be gone before the file is read, as it saves its settings on the way
        // out.
        w.reset();
        EXPECT_EQ(Saved("View", "LastSelectImage"), QLatin1String(name));
    }
}
