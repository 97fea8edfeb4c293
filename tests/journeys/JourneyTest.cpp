/*
 * Drives the real main window for the journey tests and reads back what it shows. SetUp fixes the
 * settings path inside a temporary root, and a test lays out its folders and settings there before
 * Start builds the window and its user. The read-back helpers go straight to that window's
 * widgets, so they need a started window.
 */
#include "journeys/JourneyTest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "app/StatusBar.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"

void JourneyTest::SetUp()
{
    ASSERT_TRUE(Root.isValid());
    Ini = Root.filePath(QStringLiteral("mirel.ini"));
}

void JourneyTest::TearDown()
{
    // The user was built on a reference to the window, so it goes first.
    FUser.reset();
    FWindow.reset();
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    QApplication::processEvents();
}

QString JourneyTest::Path(const QString& relative) const
{
    return Root.filePath(relative);
}

QString JourneyTest::MakeFolder(const QString& relative, const QStringList& pictures)
{
    const QString folder = Root.filePath(relative);
    QDir().mkpath(folder);
    for (const QString& picture : pictures) {
        // "a.jpg=camera/Canon_40D.jpg" splits at index 5 into the name a.jpg and its source;
        // without "=", the source's own file name is kept.
        const int eq = picture.indexOf(QLatin1Char('='));
        const QString source = eq < 0 ? picture : picture.mid(eq + 1);
        const QString name = eq < 0 ? QFileInfo(source).fileName() : picture.left(eq);
        QFile::copy(TestDataPath(source), folder + QLatin1Char('/') + name);
    }
    return folder;
}

void JourneyTest::WriteIni(const QByteArray& text)
{
    QFile file(Ini);
    // WriteOnly truncates, so each call replaces the whole settings file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TfMain& JourneyTest::Start(const QStringList& arguments)
{
    return StartWith(arguments, nullptr);
}

TfMain& JourneyTest::StartWith(const QStringList& arguments, const std::function<void(TfMain&)>& prepare)
{
    // Call Close before a second start in one test, or the new window is built while the old one
    // still exists.
    FWindow = std::make_unique<TfMain>(true, Ini, arguments);
    if (prepare)
        prepare(*FWindow);
    FUser = std::make_unique<TUser>(*FWindow);
    FWindow->show();
    FWindow->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(FWindow.get())) << "the window never became active";
    FUser->Settle();
    return *FWindow;
}

void JourneyTest::Close()
{
    // Does nothing without a window, so a repeated call is harmless.
    if (!FWindow)
        return;
    FWindow->close();
    QApplication::processEvents();
    FUser.reset();
    FWindow.reset();
}

QStringList JourneyTest::Listed() const
{
    QStringList names;
    const TVornThumbView& view = *FWindow->ThumbView;
    for (int i = 0; i < view.Count(); ++i)
        names << view.ItemCaption(i);
    return names;
}

QString JourneyTest::Selected() const
{
    const int i = FWindow->ThumbView->ItemIndex();
    return i < 0 ? QString() : FWindow->ThumbView->ItemCaption(i);
}

QStringList JourneyTest::SelectedAll() const
{
    QStringList names;
    for (const int i : FWindow->ThumbView->SelectedItems())
        names << FWindow->ThumbView->ItemCaption(i);
    return names;
}

QString JourneyTest::ShownFile() const
{
    // An empty bitmap counts as nothing shown, whatever path is current.
    if (FWindow->FDispBitmap.Empty())
        return QString();
    return FWindow->FCurFilePath;
}

QString JourneyTest::ErrorText() const
{
    return FWindow->lbErrMsg->isVisible() ? FWindow->lbErrMsg->text() : QString();
}

QString JourneyTest::TreePath() const
{
    return FWindow->VornDirFileTree1->GetSelectedPath();
}

QString JourneyTest::Panel(int index) const
{
    return FWindow->StatusBar1->PanelText(index);
}

std::size_t PixelHash(const TBitmap& bitmap)
{
    if (bitmap.Empty())
        return 0;
    // Reads all rows as one block from row 0, including any row padding. Mixing in the size
    // separates equal bytes of different shape: 100 by 50 adds 100 << 20 and 50.
    return qHashBits(bitmap.Scanline(0), static_cast<std::size_t>(bitmap.Height()) * bitmap.BytesPerLine())
        ^ (std::size_t(bitmap.Width()) << 20) ^ std::size_t(bitmap.Height());
}

QAction* MenuItemNamed(QMenu* menu, const char* name)
{
    // Searches this level fully before descending, so a direct item wins over a namesake in a
    // sub-menu.
    for (QAction* action : menu->actions())
        if (action->objectName() == QLatin1String(name))
            return action;
    for (QAction* action : menu->actions())
        if (action->menu())
            if (QAction* inner = MenuItemNamed(action->menu(), name))
                return inner;
    return nullptr;
}
