// What a person sees on first looking at the window: the tree shows the
// selected folder's name, the status bar's texts are readable, cells are
// drawn inside their frames, nothing looks selected that is not, the About
// box's picture has no coloured frame, and the drive names speak the
// user's language.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/MainCommands.h"
#include "app/StatusBar.h"
#include "browse/VornDirFileTexts.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbDelegate.h"
#include "browse/VornThumbView.h"
#include "journeys/JourneyTest.h"
#include "support/TranslationTable.h"
#include "support/VornTranslator.h"

namespace {

class LookJourneys : public JourneyTest {};

// The widget as it is drawn on screen.
QImage Grab(QWidget* widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int CountColour(const QImage& image, const QRect& area, QRgb colour)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

// Restores the tree's texts that a translated start-up rewrote.
struct TTreeTextsKept {
    std::vector<QString> Saved;
    TTreeTextsKept()
    {
        for (QString* t : Texts())
            Saved.push_back(*t);
    }
    ~TTreeTextsKept()
    {
        auto texts = Texts();
        for (std::size_t i = 0; i < texts.size(); ++i)
            *texts[i] = Saved[i];
        SetTranslator(nullptr);
    }
    static std::vector<QString*> Texts()
    {
        return {&rsDirFileHint, &rsNoFloppyTip, &rsNoRemoveTip, &rsNoRemoteTip, &rsNoCdromTip, &rsFloppyName, &rsRemoveName,
                &rsFixedName, &rsRemoteName, &rsCdromName, &rsRamDiskName, &rsDriveNotFind, &rsRootName};
    }
};

} // namespace

// At the tree's default width a folder several levels deep still shows its
// icon and the start of its name once it is selected.
TEST_F(LookJourneys, SelectedDeepFolderShowsItsNameInTheTree)
{
    const QString deep = MakeFolder(QStringLiteral("one/two/three/four/five/six/seven/the-folder"),
                                    {QStringLiteral("a.jpg=camera/Canon_40D.jpg")});
    MakeFolder(QStringLiteral("one/two/three/four/five/six/seven/next-folder"));
    // A stored scroll position that would hide it loses to the selection.
    WriteIni("[View]\nTreeHScrollPos=0\n");
    Start({deep});
    TVornDirFileTree& tree = *W().VornDirFileTree1;
    ASSERT_EQ(tree.width(), 161);
    const auto nameShows = [&](const QString& path) {
        QTreeWidgetItem* node = tree.Selected();
        if (!node || tree.GetNodePath(node) != path + QLatin1Char('/'))
            return false;
        const QRect row = tree.visualItemRect(node);
        // The icon (16 pixels) and a few letters of the name.
        return row.left() >= 0 && row.left() + 16 + 20 <= tree.viewport()->width();
    };
    EXPECT_TRUE(nameShows(deep)) << "after start-up";
    // Sibling reached with the keys, and with F10.
    User().ClickFolder(deep);
    User().Press(Qt::Key_Up);
    User().Settle();
    EXPECT_TRUE(nameShows(Path(QStringLiteral("one/two/three/four/five/six/seven/next-folder"))));
    tree.horizontalScrollBar()->setValue(0);
    User().Press(Qt::Key_F10);
    EXPECT_TRUE(nameShows(Path(QStringLiteral("one/two/three/four/five/six/seven/next-folder")))) << "after F10";
}

// The status bar at the window's first size: the folder is shortened the
// way long paths are, never cut to its first letters, and the count is whole.
TEST_F(LookJourneys, StatusPanelsShowReadableTexts)
{
    QString deep = MakeFolder(QStringLiteral("pictures-of-the-summer/a-rather-long-folder-name/and-another-one"));
    for (int i = 0; i < 10001; ++i)
        QFile(deep + QStringLiteral("/%1.jpg").arg(i)).open(QIODevice::WriteOnly);
    Start({deep});
    EXPECT_EQ(W().width(), 696);
    EXPECT_EQ(Panel(2), QStringLiteral("10001 Pieces"));
    QLabel* count = W().StatusBar1->Panel(2);
    EXPECT_GE(count->contentsRect().width(), count->fontMetrics().horizontalAdvance(QStringLiteral("10001 Pieces")))
        << "the count panel is narrower than its text";

    // The folder panel while a folder is read: shortened, with its end kept.
    User().ClickFolder(deep);
    QLabel* folder = W().StatusBar1->Panel(0);
    W().StatusBar1->SetPanelText(0, deep);
    QApplication::processEvents();
    const QString shown = W().StatusBar1->ShownPanelText(0);
    EXPECT_LE(folder->fontMetrics().horizontalAdvance(shown), folder->contentsRect().width());
    EXPECT_TRUE(shown.endsWith(QStringLiteral("and-another-one"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("..."))) << shown.toStdString();
}

// Cells: the size caption stays inside the frame; the first cell does not
// look selected while no picture is.
TEST_F(LookJourneys, CellsDrawInsideTheirFramesAndOnlySelectedLookSelected)
{
    const QString folder = MakeFolder(QStringLiteral("p"), {QStringLiteral("a.jpg=orientation/Landscape_1.jpg"),
                                                            QStringLiteral("b.jpg=camera/Canon_40D.jpg")});
    Start({folder});
    TVornThumbView& view = *W().ThumbView;
    ASSERT_EQ(Selected(), QString());
    // The placeholder picture is drawn without its key colour.
    const QImage placeholder = view.LargeImagesPlaceholder().toImage();
    int keyed = 0;
    for (int y = 0; y < placeholder.height(); ++y)
        for (int x = 0; x < placeholder.width(); ++x)
            keyed += (placeholder.pixel(x, y) & 0xFFFFFF) == 0xFF00FF && qAlpha(placeholder.pixel(x, y)) > 0;
    EXPECT_EQ(keyed, 0) << "the placeholder shows its key colour";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.FileInfos().Items(0)->Thumbnail.has_value(); }, 10000));
    QApplication::processEvents();
    const QRgb navy = qRgb(0, 0, 128);
    const QRect first = view.ItemIconRect(0);
    QImage shot = Grab(view.viewport());
    EXPECT_EQ(CountColour(shot, first, navy), 0) << "the first cell is meshed although nothing is selected";

    // The frame's right edge is black from top to bottom; no caption pixel
    // lies on it.
    const QSize image = view.LargeImagesSize();
    const int m = std::max(image.width(), image.height()) + 4;
    const QRect frame = TVornThumbDelegate::Narrowed(first, m);
    const int right = frame.left() + frame.width();
    int notBlack = 0;
    for (int y = frame.top() + 1; y < frame.top() + frame.height(); ++y)
        notBlack += (shot.pixel(right, y) & 0xFFFFFF) != 0;
    EXPECT_EQ(notBlack, 0) << "the size caption overdraws the frame's right edge";

    User().ClickThumb(QStringLiteral("a.jpg"));
    shot = Grab(view.viewport());
    EXPECT_GT(CountColour(shot, first, navy), 0) << "the selected cell is not meshed";
}

// The About box: its picture button shows the picture without the key
// colour around it.
TEST_F(LookJourneys, AboutBoxPictureHasNoColouredFrame)
{
    Start();
    int magenta = -1;
    User().WhenDialogShows([&](QWidget* about) {
        auto* button = about->findChild<QPushButton*>(QStringLiteral("btPicture"));
        ASSERT_NE(button, nullptr);
        const QImage shot = Grab(button);
        magenta = CountColour(shot, shot.rect(), qRgb(255, 0, 255));
        TUser::PressIn(about, Qt::Key_Return);
    });
    User().MenuByKeys(QLatin1Char('h'), QStringLiteral("a"));
    ASSERT_TRUE(User().DialogAnswered());
    EXPECT_EQ(magenta, 0);
}

// Under a translated start-up the drives already in the tree take the
// translated names, as the root does.
TEST_F(LookJourneys, DriveNamesFollowTheLanguage)
{
    TTreeTextsKept kept;
    for (const char* table : {"de", "zh_CN"}) {
        SCOPED_TRACE(table);
        auto translator = std::make_unique<TVornTranslator>();
        ASSERT_TRUE(LoadTranslationTable(QStringLiteral(MIREL_TRANSLATION_TABLE_DIR "/") + QLatin1String(table)
                                             + QStringLiteral(".txt"),
                                         *translator));
        const QString fixed = translator->Lookup(QStringLiteral("rsFixedName"), QString());
        ASSERT_FALSE(fixed.isEmpty());
        SetTranslator(std::move(translator));
        Start({MakeFolder(QStringLiteral("p"))});
        QTreeWidgetItem* root = W().VornDirFileTree1->RootNode();
        ASSERT_GT(root->childCount(), 0);
        EXPECT_EQ(root->child(0)->text(0), fixed + QStringLiteral(" (/)"));
        Close();
        SetTranslator(nullptr);
        for (std::size_t i = 0; i < TTreeTextsKept::Texts().size(); ++i)
            *TTreeTextsKept::Texts()[i] = kept.Saved[i];
    }
}
