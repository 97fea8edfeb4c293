/*
 * Builds the main window, brings back its stored settings, opens the starting folder and ties the
 * folder tree, picture area, thumbnail list and status bar together. Construction creates the
 * widgets and loads the settings; the first show applies what needs a laid-out window, and the
 * first paint starts the delayed start-up that opens a folder. A folder reached through the tree,
 * a drop or a start argument ends in ThumbView->ListDir, whose callbacks feed the status bar and
 * the picture view. Shutdown runs once, from closing or destruction, and sets FDestroyed, which
 * steps that may still be under way test before they go on.
 */
#include "app/fMain.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include "app/CommandGuard.h"
#include "app/FileCommands.h"
#include "app/FullScreen.h"
#include "app/GifPlayer.h"
#include "app/InitThread.h"
#include "app/InfoPanel.h"
#include "app/IniFile.h"
#include "app/MainCommands.h"
#include "app/PictureCommands.h"
#include "app/PictureNavigator.h"
#include "app/PictureView.h"
#include "app/ScrollBox.h"
#include "app/Settings.h"
#include "app/StatusBar.h"
#include "app/Zoom.h"
#include "app/dialogs/frmAbout.h"
#include "archive/Zippers.h"
#include "browse/VornDirFileTexts.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbThread.h"
#include "browse/VornThumbView.h"
#include "imaging/ColourTransform.h"
#include "imaging/ResampleBilinear.h"
#include "shell/DisplayProfile.h"
#include "shell/ExtractionFolder.h"
#include "shell/FileAccess.h"
#include "shell/FileNames.h"
#include "support/VornTranslator.h"
#include "widgets/KeyColour.h"
#include "widgets/MessageBox.h"
#include "widgets/PaintBox.h"

namespace {

constexpr int kImageListWidth = 67;
constexpr int kImageListHeight = 80;
// Floor for the stored list width, applied in FormShow.
constexpr int kMinListWidth = 118;
// Longest dropped name taken, as the longest path the system opens.
constexpr int kMaxDroppedName = 4096;

// An empty path comes back as "/".
QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The length test keeps the root "/" from becoming an empty path.
QString withoutSlash(const QString& path)
{
    return path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

// The absolute, clean form of a file name, worked out on its text alone so
// that a name that is not UTF-8 keeps its bytes.
QString absoluteName(const QString& name)
{
    // A relative name is taken from the current directory. cleanPath then resolves "." and ".." as
    // text, without following links: "/pics/../a.jpg" becomes "/a.jpg".
    const QString full = name.startsWith(QLatin1Char('/')) ? name : QDir::currentPath() + QLatin1Char('/') + name;
    return QDir::cleanPath(full);
}

// The folder part of an absolute, clean name.
QString folderOf(const QString& path)
{
    // For "/pics/a.jpg" the last slash is at 5 and the result is "/pics". Index 0, as in "/a.jpg",
    // would leave an empty string, so it gives "/", and so does a name without a slash.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString executableFolder()
{
    return withSlash(QCoreApplication::applicationDirPath());
}

// The default thumbnail picture put on a bitmap of the image list's size:
// centred when it fits, else scaled down bilinearly, on a background of its
// top-left colour, which becomes the transparent colour.
QPixmap makeDefaultThumbnail()
{
    const QImage resource(QStringLiteral(":/VornBmpData/VORNTHUMVIEWDEFICON"));
    TBitmap picture = TBitmap::FromQImage(resource);
    // One pixel stands in for a picture that did not load, so that the divisions by its size and
    // the corner read below have something to work on.
    if (picture.Empty())
        picture = TBitmap(1, 1);
    TBitmap cell(kImageListWidth, kImageListHeight);
    const int w = picture.Width();
    const int h = picture.Height();
    TBitmap placed;
    // An exact fit fills the cell directly and leaves placed empty, which skips the centring step
    // below.
    if (w == kImageListWidth && h == kImageListHeight) {
        cell = picture;
    } else if (w <= kImageListWidth && h <= kImageListHeight) {
        placed = picture;
    } else {
        // The smaller ratio makes both sides fit while keeping the proportions. A 134 x 100
        // picture gives min(80/100, 67/134) = 0.5, so it is placed at 67 x 50.
        const double factor = std::min(double(kImageListHeight) / h, double(kImageListWidth) / w);
        placed.SetSize(static_cast<int>(std::nearbyint(w * factor)), static_cast<int>(std::nearbyint(h * factor)));
        ResampleBilinear(placed, picture);
    }
    if (!placed.Empty()) {
        // The background is taken from placed, after any scaling, so it matches the pixels that
        // are copied in. Fill gets the three bytes of the corner pixel in reverse order.
        const std::uint8_t* corner = placed.Scanline(0);
        cell.Fill(corner[2], corner[1], corner[0]);
        // Integer division puts an odd spare pixel on the right or at the bottom: a picture 40
        // wide starts at 13 and leaves 14 behind it. The row copy counts three bytes to a pixel,
        // hence the factor on left.
        const int left = (kImageListWidth - placed.Width()) / 2;
        const int top = (kImageListHeight - placed.Height()) / 2;
        for (int y = 0; y < placed.Height(); ++y)
            std::copy_n(placed.Scanline(y), 3 * placed.Width(), cell.Scanline(top + y) + 3 * left);
    }
    // The deep copy gives the image pixels of its own, independent of the local cell.
    return WithKeyColourTransparent(cell.AsQImage().copy());
}

// Carries a translated message as UTF-8 through what(). DelayedInit throws it and catches it again
// as std::exception, turning the text back with fromStdString.
class TLoadError : public std::runtime_error {
public:
    explicit TLoadError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

} // namespace

// The helper objects are made first, as the widget callbacks and the status bar's zoom panel refer
// to FPictureView. FormCreate is called last because loading the settings reaches into the
// splitter, the status bar and the information panel.
TfMain::TfMain(bool hasOwner, const QString& settingsFile, const QStringList& startArguments, QWidget* parent)
    : QMainWindow(parent), FHasOwner(hasOwner), FSettingsFile(settingsFile), FStartArguments(startArguments)
{
    // Qt needs this call to register resources that are linked in from a static library; the
    // default thumbnail is read from a resource path later on.
    Q_INIT_RESOURCE(app);
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Mirel"));
    setGeometry(192, 104, 696, 480);

    Commands = new TMainCommands(this);
    FPictureView = std::make_unique<TPictureView>(*this);
    FNavigator = std::make_unique<TPictureNavigator>(*this);
    FGifPlayer = std::make_unique<TGifPlayer>(*this);
    FPictureCommands = std::make_unique<TPictureCommands>(*this);
    FFileCommands = std::make_unique<TFileCommands>(*this);
    tmGifShow = new QTimer(this);
    tmGifShow->setObjectName(QStringLiteral("tmGifShow"));
    tmGifShow->setSingleShot(false);
    ColorDialog1 = new QColorDialog(this);
    ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1->setOptions(QColorDialog::DontUseNativeDialog);
    // The filter lets eventFilter set the title each time this shared dialog is shown.
    ColorDialog1->installEventFilter(this);
    tmAutoBrowse = new QTimer(this);
    tmAutoBrowse->setObjectName(QStringLiteral("tmAutoBrowse"));
    tmAutoBrowse->setInterval(3000);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    // Keeps the user from dragging a pane down to nothing.
    Splitter->setChildrenCollapsible(false);
    Splitter->setHandleWidth(3);

    VornDirFileTree1 = new TVornDirFileTree(Splitter);
    VornDirFileTree1->setObjectName(QStringLiteral("VornDirFileTree1"));
    VornDirFileTree1->setMinimumWidth(1);
    VornDirFileTree1->setToolTip(QStringLiteral("目录树"));
    VornDirFileTree1->PopupMenu = Commands->pmDirTree;
    VornDirFileTree1->SetRootName(QStringLiteral("我的电脑"));
    VornDirFileTree1->SetFileTypes(QStringLiteral("*.*"));
    VornDirFileTree1->SetOptions(vdfFindHidden);
    VornDirFileTree1->SetUnZipDir(QStringLiteral("./"));
    VornDirFileTree1->SetZipperPath(QStringLiteral("."));

    ScrollBox1 = new TScrollBox(Splitter);
    lbErrMsg = ScrollBox1->ErrorLabel();
    PaintBox1 = new TPaintBox;
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    ScrollBox1->setWidget(PaintBox1);
    // The paint box holds no picture itself: it calls back here for its contents, and its mouse
    // events go to FPictureView.
    PaintBox1->OnPaint = [this](QPainter& canvas) { PaintBox1Paint(canvas); };
    PaintBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PaintBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Commands->pmGraphic->popup(PaintBox1->mapToGlobal(pos)); });
    PaintBox1->OnMouseDown = [this](QMouseEvent* e) { FPictureView->PaintBox1MouseDown(e); };
    PaintBox1->OnMouseMove = [this](QMouseEvent* e) { FPictureView->PaintBox1MouseMove(e); };
    PaintBox1->OnMouseUp = [this](QMouseEvent* e) { FPictureView->PaintBox1MouseUp(e); };
    ScrollBox1->setAlignment(Qt::AlignCenter);
    ScrollBox1->OnResize = [this] { FPictureView->ScrollBox1Resize(); };
    ScrollBox1->OnMouseWheel = [this](QWheelEvent* e) { return FPictureView->ScrollBox1MouseWheel(e); };

    StatusBar1 = new TStatusBar(this);
    // Panels are addressed by the order they are added in: index 0 takes the folder path and the
    // menu hints, index 2 the picture count.
    StatusBar1->AddPanel(360, Qt::AlignLeft);
    StatusBar1->AddPanel(214, Qt::AlignHCenter);
    StatusBar1->AddPanel(66, Qt::AlignHCenter, false, TStatusBar::pfWhole);
    StatusBar1->AddPanel(50, Qt::AlignLeft, true);
    StatusBar1->addPermanentWidget(FPictureView->Zoom().Panel());
    setStatusBar(StatusBar1);
    // Made before FormCreate because LoadSettings sets its command and calls the handler for
    // showing it.
    InfoPanel = new TInfoPanel(this);
    addDockWidget(Qt::RightDockWidgetArea, InfoPanel);
    InfoPanel->hide();
    FFullScreen = std::make_unique<TFullScreen>(*this);
    FPictureView->OnPictureShown = [this] {
        FFullScreen->ShowOverlay();
        // A picture that did not load has nothing to list (a missing file
        // left the name of the one before).
        InfoPanel->ShowPicture(lbErrMsg->isHidden() ? FCurFilePath : QString(), FDispBitmap);
    };
    FPictureView->Zoom().OnChanged = [this] { FFullScreen->ShowOverlay(); };
    PaintBox1->OnDoubleClick = [this](QMouseEvent* e) {
        if (e->button() == Qt::LeftButton)
            RunGuarded(this, [this] { FFullScreen->actFullScreenExecute(); });
    };
    setCentralWidget(Splitter);

    FormCreate();
}

TfMain::~TfMain()
{
    // After a normal close this returns at once, as closeEvent has already run it. A window
    // destroyed without being closed does its shutdown and saving here.
    FormDestroy();
    // The switch belongs to the window that turned it on.
    TColourTransform::SetEnabled(false);
}

// Second half of construction. The order matters: commands are connected and defaults set before
// LoadSettings, and whatever depends on loaded values, such as colour management and the image
// extensions, is applied after it.
void TfMain::FormCreate()
{
    PaintBox1->resize(0, 0);

    ThumbView = new TVornThumbView(Splitter);
    ThumbView->setObjectName(QStringLiteral("ThumbView"));
    ThumbView->SetThumbColor(clBtnFace);
    ThumbView->SetLargeImages(QSize(kImageListWidth, kImageListHeight), makeDefaultThumbnail());
    ThumbView->OnFindDir = [this](const QString& dir) { ThumbViewFindDir(dir); };
    ThumbView->ListArchive = [this](const QString& dir, QString& folder, QStringList& files) {
        return ListArchiveLevel(dir, folder, files);
    };
    // The thumbnail thread resolves members through the registry's shared
    // state, never through the tree, and leaves members larger than a
    // picture can be in their archive.
    ThumbView->MakeResolver = [tree = VornDirFileTree1]() {
        TZippers* zippers = tree->Zippers();
        TVornThumbThread::TResolver resolver;
        // Without a registry the resolver is returned as constructed, with no function assigned.
        if (!zippers)
            return resolver;
        resolver = [resolve = zippers->Resolver()](const QString& path, const std::function<bool()>& goOn) {
            TExtractLimits limits;
            limits.MaxMemberBytes = TZippers::ThumbnailMemberBytes;
            // The caller's goOn travels in the same limits as the size cap, so each call carries
            // its own condition for going on.
            limits.GoOn = goOn;
            return resolve(path, limits);
        };
        return resolver;
    };
    ThumbView->OnFindDirComplete = [this](const QString& dir, int count) { ThumbViewFindDirComplete(dir, count); };
    ThumbView->OnSelectItem = [this](TVornThumbView*, int item, bool selected) {
        RunGuarded(this, [&] { FPictureView->ThumbViewSelectItem(item, selected); });
    };
    ThumbView->OnGetExifInfo = [this](bool hasExif, const QString& make, const QString& model, const QString& exposure,
                                      const QString& focal, const QString& date, int orientation) {
        FPictureView->ThumbViewGetExifInfo(hasExif, make, model, exposure, focal, date, orientation);
    };
    ThumbView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ThumbView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Commands->pmPreview->popup(ThumbView->viewport()->mapToGlobal(pos)); });
    // Adding a widget the splitter already holds moves it to the end, so these three calls fix the
    // order as tree 0, picture 1, thumbnails 2. The stretch factors, handles and size lists here
    // and in FormShow rely on those indexes.
    Splitter->addWidget(VornDirFileTree1);
    Splitter->addWidget(ScrollBox1);
    Splitter->addWidget(ThumbView);
    // Only the picture pane takes up the change when the window is resized.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    // Handle n lies to the left of widget n. Handle 0 is always hidden in a QSplitter, so the two
    // usable ones are 1 and 2.
    splLeft = Splitter->handle(1);
    splLeft->setObjectName(QStringLiteral("splLeft"));
    splRight = Splitter->handle(2);
    splRight->setObjectName(QStringLiteral("splRight"));
    // With the starting width of 696 and the default list width of 250, the picture pane gets 696
    // - 161 - 250 = 285.
    Splitter->setSizes({161, width() - 161 - FListWidth, FListWidth});

    FOrgCaption = windowTitle();

    FRecentItems.InitRecentItems(Commands->miRecent);
    // These stay in force for a window without an owner; LoadSettings replaces them otherwise.
    FImageExts = TSettings::DefaultImageExts();
    FDispBitmap.SetPixelFormat(pf24bit);
    FWorkBitmap.SetPixelFormat(pf24bit);
    ConnectCommands();

    if (FHasOwner)
        LoadSettings();
    // Read from the command only now, so that the loaded check state counts and not the one it was
    // created with.
    TColourTransform::SetEnabled(Commands->actColourManage->isChecked());
    TColourTransform::SetDisplayProfile(DisplayIccProfile());
    ThumbView->SetImageExts(FImageExts);

    FExtractionFolder = std::make_unique<TExtractionFolder>(QDir::tempPath());
    FTempDir = FExtractionFolder->Path();
    // No handler is attached while the tree is set up, so a selection change during these calls
    // lists nothing.
    VornDirFileTree1->OnChange = nullptr;
    VornDirFileTree1->SetUnZipDir(FTempDir);
    VornDirFileTree1->SetZipperPath(TZippers::PluginFolderOf(executableFolder()));
    // QString::replace changes the string in place, so it works on a copy and FZipperNameOrders
    // keeps its commas. "a,b" reaches the tree as two lines.
    QString order = FZipperNameOrders;
    VornDirFileTree1->SetZipperOrder(order.replace(QLatin1Char(','), QLatin1Char('\n')));

    setAcceptDrops(true);
    // With an owner the tree's handler stays unset until DelayedInit attaches it. Without one
    // DelayedInit does not run, so the handler is attached here.
    if (FHasOwner)
        actQuickShowExecute();
    else
        VornDirFileTree1->OnChange = [this](TVornDirFileTree*, QTreeWidgetItem*) { VornDirFileTree1Change(); };
}

// Spreads the stored values over the commands, widgets and fields. Several are only noted here and
// used later: the maximized state, list width and panel width in FormShow, and the starting path,
// file name and tree scroll position during the delayed start-up.
void TfMain::LoadSettings()
{
    const QString path = TSettings::FilePath(FSettingsFile);
    const TIniFile ini(path);
    // A non-empty FSettingsRefusal does more than hold the message: SaveSettings tests it and
    // leaves the file alone.
    if (ini.Refused()) {
        // Said once, on the terminal now and in the status bar when the
        // window shows; the window starts as on a first run.
        FSettingsRefusal =
            TranslateText(QStringLiteral("The settings file %1 is larger than 16 MB: it is not read, and it is left as it is."))
                .arg(DisplayFileName(path));
        std::fprintf(stderr, "mirel: %s\n", FSettingsRefusal.toUtf8().constData());
    }
    TSettings s;
    s.LoadFrom(ini);
    TMainCommands& c = *Commands;

    setGeometry(s.Left, s.Top, s.Width, s.Height);
    // Only noted here. FormShow maximizes after the geometry has been set, so the stored rectangle
    // is the one the window returns to.
    FMaximized = s.Maximized;

    FZipperNameOrders = s.ZipperNameOrders;
    FInitPath = s.InitPath;
    FLastPicDir = s.LastPicDir;

    SetTreeColor(s.TreeColor);
    // Only the tree's entry is replaced; the list and picture panes get their widths in FormShow,
    // when the window's size is known.
    QList<int> sizes = Splitter->sizes();
    sizes[0] = s.TreeWidth;
    Splitter->setSizes(sizes);
    FTreeHScrollPos = s.TreeHScrollPos;
    FListWidth = s.ListWidth;

    c.actSearchSubDir->setChecked(s.SearchSubDir);
    c.actSearchHiddenDir->setChecked(s.SearchHiddenDir);
    // QAction::setChecked does not emit triggered, so the handler is called directly to carry the
    // loaded state over. The information panel and the picture tips are treated the same way
    // below.
    actSearchHiddenDirExecute();
    c.actShowRecentMenu->setChecked(s.ShowRecentMenu);
    FRecentItems.SetEnabled(s.ShowRecentMenu);
    c.actStatusBar->setChecked(s.StatusBar);
    StatusBar1->setVisible(s.StatusBar);
    c.actQuickShow->setChecked(s.QuickShow);
    c.actFitView->setChecked(s.FitView);
    c.actMarkRotateInfo->setChecked(s.MarkRotateInfo);
    c.actShowPicTip->setChecked(s.ShowPicTip);
    c.actUseThumbnailCache->setChecked(s.UseThumbnailCache);
    ThumbView->ThumbThread()->SetUseCache(s.UseThumbnailCache);
    c.actColourManage->setChecked(s.ColourManage);
    FInfoPanelWidth = s.InfoPanelWidth;
    c.actShowInfoPanel->setChecked(s.InfoPanel);
    actShowInfoPanelExecute();
    actShowPicTipExecute();
    c.actShowArchives->setChecked(s.ShowArchives);
    // The options are read back and one flag changed, so that those set earlier, such as the one
    // for hidden folders, are kept.
    TVornDirFileOptions treeOptions = VornDirFileTree1->Options();
    treeOptions.setFlag(vdfFindZip, s.ShowArchives);
    VornDirFileTree1->SetOptions(treeOptions);
    // Each sort action carries its key as a number in data(); the one equal to the stored value is
    // checked. This must come before SetSortOptions, which takes its values from the commands.
    for (QAction* sortAction : Commands->SortKeyGroup->actions())
        sortAction->setChecked(sortAction->data().toInt() == s.SortBy);
    c.actSortDescending->setChecked(s.SortDescending);
    c.actNaturalNameOrder->setChecked(s.NaturalNameOrder);
    ThumbView->SetSortOptions(SortOptionsOfCommands());
    // The picture to come back to. InitThreadDone looks it up in the list, unless a start argument
    // that names a file has replaced it by then.
    FCurFileName = s.LastSelectImage;
    FTransferTargets = s.TransferTargets;

    // Stored folders are expected without gaps: loading stops at the first empty entry, and
    // anything after it is not taken over.
    for (int n = 0; n < TRecentFolders::Count; ++n) {
        const QString& path = s.Recent[static_cast<std::size_t>(n)];
        if (path.isEmpty())
            break;
        FRecentItems.SetRecentItem(n, path);
    }

    FImageExts = s.ImageExts;
    FMergeColor = s.MergeColor;
    FCoverColor = s.CoverColor;
    FCoverPercent = s.CoverPercent;
    FScaleAdj = s.ScaleAdj;
    FLightX = s.LightX;
    FLightY = s.LightY;
    FLightM = s.LightM;
    FLightN = s.LightN;
    FCycleBrowse = s.CycleBrowse;
}

void TfMain::SaveSettings()
{
    // Nothing was read from a refused file, so saving now would overwrite it with defaults.
    if (!FSettingsRefusal.isEmpty())
        return;
    const QString path = TSettings::FilePath(FSettingsFile);
    // On a first run the settings folder may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    TIniFile ini(path);
    TSettings s;
    TMainCommands& c = *Commands;

    FTreeHScrollPos = VornDirFileTree1->horizontalScrollBar()->value();
    // Full screen is not a state to come back to: the window's own is kept.
    const QRect frame = FFullScreen->Active() ? FFullScreen->SavedGeometry() : geometry();
    // Taken from the same source as the frame above, so that the rectangle and the maximized flag
    // belong together.
    s.Maximized = FFullScreen->Active() ? FFullScreen->SavedMaximized() : isMaximized();
    s.Left = frame.x();
    s.Top = frame.y();
    s.Height = frame.height();
    s.Width = frame.width();
    for (int n = 0; n < TRecentFolders::Count; ++n)
        s.Recent[static_cast<std::size_t>(n)] = FRecentItems.PathOf(n);
    s.InitPath = VornDirFileTree1->GetSelectedPath();
    s.LastPicDir = FLastPicDir;
    // A dynamic property that was not set gives an invalid value; the system window colour is
    // saved then.
    s.TreeColor = VornDirFileTree1->property("Color").isValid() ? VornDirFileTree1->property("Color").toInt() : clWindow;
    s.TreeWidth = VornDirFileTree1->width();
    s.TreeHScrollPos = FTreeHScrollPos;
    s.ListWidth = ThumbView->width();
    s.SearchSubDir = c.actSearchSubDir->isChecked();
    s.SearchHiddenDir = c.actSearchHiddenDir->isChecked();
    s.ShowRecentMenu = c.actShowRecentMenu->isChecked();
    s.StatusBar = c.actStatusBar->isChecked();
    s.QuickShow = c.actQuickShow->isChecked();
    s.FitView = c.actFitView->isChecked();
    s.MarkRotateInfo = c.actMarkRotateInfo->isChecked();
    s.ShowArchives = c.actShowArchives->isChecked();
    s.ShowPicTip = c.actShowPicTip->isChecked();
    s.UseThumbnailCache = c.actUseThumbnailCache->isChecked();
    s.ColourManage = c.actColourManage->isChecked();
    s.InfoPanel = c.actShowInfoPanel->isChecked();
    // A hidden panel's width says nothing about the user's choice, so the last stored width is
    // kept.
    s.InfoPanelWidth = InfoPanel->isVisible() ? InfoPanel->width() : FInfoPanelWidth;
    s.TransferTargets = FTransferTargets;
    const TSortOptions sort = SortOptionsOfCommands();
    s.SortBy = SortKeyToInt(sort.Key);
    s.SortDescending = sort.Descending;
    s.NaturalNameOrder = sort.NaturalNames;
    // While start-up or a listing is still running nothing is selected yet:
    // the picture the user last saw is still the one to come back to.
    const bool settling = FInitPending || FLocatesPending > 0 || ThumbView->ListingBusy();
    // A selected item wins. Otherwise FCurFileName is kept while things are settling, or when it
    // is still in the list; failing both, the entry is cleared so that a vanished file is not
    // looked for next time. Closing during start-up thus saves the loaded "a.jpg" again, though
    // nothing was selected yet.
    const int selected = ThumbView->ItemIndex();
    if (selected >= 0)
        s.LastSelectImage = ThumbView->ItemCaption(selected);
    else if (!FCurFileName.isEmpty() && (settling || ThumbView->FileInfos().IndexOf(FCurFileName) >= 0))
        s.LastSelectImage = FCurFileName;
    else
        s.LastSelectImage.clear();
    s.ImageExts = FImageExts;
    s.MergeColor = FMergeColor;
    s.CoverColor = FCoverColor;
    s.CoverPercent = FCoverPercent;
    s.LightX = FLightX;
    s.LightY = FLightY;
    s.LightM = FLightM;
    s.LightN = FLightN;
    s.CycleBrowse = FCycleBrowse;
    s.SaveTo(ini);
    ini.UpdateFile();
}

// Runs once, at the first show, for the settings that need a window with a real size.
void TfMain::FormShow()
{
    // Shown now: a message shown before the bar is visible would leave its
    // panels over it.
    if (!FSettingsRefusal.isEmpty())
        StatusBar1->showMessage(FSettingsRefusal, 30000);
    // The flag is added to the present state, so other state bits stay as they are.
    if (FMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    QList<int> sizes = Splitter->sizes();
    const int total = sizes[0] + sizes[1] + sizes[2];
    // The list gets its stored width but at least the floor, and the picture takes the rest but at
    // least 1. With a total of 690, a tree of 161 and a stored list width of 90, the list gets 118
    // and the picture 690 - 161 - 118 = 411.
    sizes[2] = std::max(kMinListWidth, FListWidth);
    sizes[1] = std::max(1, total - sizes[0] - sizes[2]);
    Splitter->setSizes(sizes);
    // The panel's stored width is given once the window has its layout.
    if (Commands->actShowInfoPanel->isChecked())
        resizeDocks({InfoPanel}, {FInfoPanelWidth}, Qt::Horizontal);
}

// Called at the first paint only, so the window is on screen before folders are read.
void TfMain::FormPaint()
{
    if (!FHasOwner)
        return;
    // Raised before the thread starts, so that StartupBusy has no moment in which it reports an
    // idle window; InitThreadDone lowers it.
    FInitPending = true;
    auto* thread = new TInitThread(this, [this] { DelayedInit(); }, [this] { InitThreadDone(); });
    thread->start();
}

void TfMain::DelayedInit()
{
    // Pairs each shared text with its lookup key. The text's present value is passed along with
    // the key, and the result is written back over it.
    const struct { QString* text; const char* key; } texts[] = {
        {&rsDirFileHint, "rsDirFileHint"}, {&rsNoFloppyTip, "rsNoFloppyTip"}, {&rsNoRemoveTip, "rsNoRemoveTip"},
        {&rsNoRemoteTip, "rsNoRemoteTip"}, {&rsNoCdromTip, "rsNoCdromTip"},   {&rsFloppyName, "rsFloppyName"},
        {&rsRemoveName, "rsRemoveName"},   {&rsFixedName, "rsFixedName"},     {&rsRemoteName, "rsRemoteName"},
        {&rsCdromName, "rsCdromName"},     {&rsRamDiskName, "rsRamDiskName"}, {&rsDriveNotFind, "rsDriveNotFind"},
        {&rsRootName, "rsRootName"},
    };
    for (const auto& t : texts)
        *t.text = TranslateKey(QString::fromLatin1(t.key), *t.text);

    if (FDestroyed)
        return;
    // Selecting a path below would otherwise list the folder through the handler as well as
    // through the explicit ListDir calls.
    VornDirFileTree1->OnChange = nullptr;
    const auto treeChange = [this](TVornDirFileTree*, QTreeWidgetItem*) { VornDirFileTree1Change(); };
    // Each step below may let events run, the window's closing among them:
    // once destruction has begun no further step runs.
    try {
        VornDirFileTree1->SetRootName(rsRootName);
        // The volumes were listed before the texts were translated.
        VornDirFileTree1->RenameKindNamedDrives();
        VornDirFileTree1->setToolTip(rsDirFileHint);
        // A start argument takes precedence over the stored path, and only the first one is used.
        if (!FStartArguments.isEmpty()) {
            // Names are looked at by their bytes: one that is not UTF-8 is
            // still the file it names.
            const QString path = absoluteName(FStartArguments.first());
            const TFileKind kind = StatFile(path).Kind;
            if (kind == TFileKind::Regular) {
                OpenFolder(folderOf(path));
                if (FDestroyed)
                    return;
                // Set after the folder is opened; InitThreadDone then finds the file in the list.
                // "/pics/a.jpg" opens "/pics" and leaves "a.jpg" here.
                FCurFileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            } else if (kind != TFileKind::Folder) {
                // The text holds a "%s" mark, which QString::arg does not fill, so the name is put
                // in by replace. The catch below shows the message and start-up goes on with the
                // tree usable.
                throw TLoadError(
                    TranslateText(QStringLiteral("Path not found! %s")).replace(QStringLiteral("%s"), DisplayFileName(path)));
            } else {
                OpenFolder(path);
            }
        } else {
            VornDirFileTree1->SelectPath(FInitPath);
            if (FDestroyed)
                return;
            QString selected = VornDirFileTree1->GetSelectedPath();
            // A different path means the tree could not select the stored one. If it selected
            // nothing, the program's own folder is used, otherwise the folder it did reach, made
            // absolute.
            if (selected != FInitPath) {
                selected = selected.isEmpty() ? executableFolder() : withSlash(QFileInfo(selected).absoluteFilePath());
                VornDirFileTree1->SelectPath(selected);
                if (FDestroyed)
                    return;
            }
            VornDirFileTree1->OnChange = treeChange;
            ThumbView->ListDir(VornDirFileTree1->GetSelectedPath(), Commands->actSearchHiddenDir->isChecked(),
                               Commands->actSearchSubDir->isChecked());
        }
    } catch (const std::exception& e) {
        // No message box may be opened on a window that is being torn down.
        if (FDestroyed)
            return;
        TMessageBox::Show(this, TranslateText(QStringLiteral("Load Error")) + QLatin1Char(':') + QString::fromStdString(e.what()),
                          TranslateText(QStringLiteral("Error")), TMessageBox::mbError);
    }
    if (FDestroyed)
        return;
    // Needed for the start-argument branches and after an error, where the handler has not been
    // attached yet.
    VornDirFileTree1->OnChange = treeChange;
    if (FTreeHScrollPos > 0)
        VornDirFileTree1->horizontalScrollBar()->setValue(FTreeHScrollPos);
    // A stored position that hides the selected folder's name gives way.
    VornDirFileTree1->EnsureSelectedNameVisible();
    ThumbView->setFocus();
}

void TfMain::InitThreadDone()
{
    // The lookup starts before FInitPending is cleared, so FLocatesPending has taken over and
    // StartupBusy stays true in between.
    if (!FDestroyed)
        LocateFile(FCurFileName);
    FInitPending = false;
}

// Selects the folder in the tree and lists it exactly once. The folder joins the recent ones
// first, so it stays there even when the selection throws.
void TfMain::OpenFolder(const QString& folder)
{
    // "a/../b" names the same folder as "b"; the tree walks clean paths only.
    const QString path = QDir::cleanPath(folder);
    AddRecentFolder(withSlash(path));
    // While this is set, VornDirFileTree1Change ignores the selection made here; the ListDir call
    // at the end does the listing, even if the folder was already selected.
    FSelectingFolder = true;
    try {
        VornDirFileTree1->SelectPath(withSlash(path));
    } catch (...) {
        // Left set after an exception, the flag would make later clicks in the tree list nothing.
        FSelectingFolder = false;
        throw;
    }
    FSelectingFolder = false;
    if (FDestroyed)
        return;
    ThumbView->ListDir(VornDirFileTree1->GetSelectedPath(), Commands->actSearchHiddenDir->isChecked(),
                       Commands->actSearchSubDir->isChecked());
}

void TfMain::LocateFile(const QString& name)
{
    if (name.isEmpty() || FDestroyed)
        return;
    // Counted before the call, so the callback may run inside LocateItem or later without the
    // counter going below zero. A negative index leaves FCurFileName unchanged.
    ++FLocatesPending;
    ThumbView->LocateItem(name, [this](const QString& file, int index) {
        if (index >= 0)
            FCurFileName = file;
        --FLocatesPending;
    });
}

void TfMain::AddRecentFolder(const QString& path)
{
    FRecentItems.AddRecentFolder(path);
}

void TfMain::VornDirFileTree1Change()
{
    // OpenFolder does its own listing, and a closing window needs none.
    if (FSelectingFolder || FDestroyed)
        return;
    RunGuarded(this, [this] {
        ThumbView->ListDir(VornDirFileTree1->GetSelectedPath(), Commands->actSearchHiddenDir->isChecked(),
                           Commands->actSearchSubDir->isChecked());
    });
}

void TfMain::ThumbViewFindDir(const QString& imageDir)
{
    // Pictures read ahead in the folder before are not wanted any more.
    FPictureView->DropPreloads();
    // The panel shortens the path to its width, the way long paths are.
    StatusBar1->SetPanelText(0, imageDir.isEmpty() ? QString() : withoutSlash(imageDir));
    // Drawn at once rather than at the next pass of the event loop, so the new path shows even if
    // the listing keeps the thread busy.
    StatusBar1->Panel(0)->repaint();
}

void TfMain::ShowPictureCount(int count)
{
    StatusBar1->SetPanelText(2, QStringLiteral("%1 %2").arg(count).arg(TranslateText(QStringLiteral("Pieces"))));
}

void TfMain::ThumbViewFindDirComplete(const QString& imageDir, int fileCount)
{
    // The count is shown for an empty folder too, but such a folder does not join the recent ones.
    ShowPictureCount(fileCount);
    // A level inside an archive is no folder to come back to.
    if (fileCount > 0 && !ThumbView->ImageDir().contains(QLatin1Char('|')))
        AddRecentFolder(imageDir);
}

// Takes the first name that is a file or a folder and ignores the rest; names that are neither are
// passed over without a message. The window is brought to the front in either case.
void TfMain::DropFiles(const QStringList& names)
{
    for (const QString& name : names) {
        if (name.size() > kMaxDroppedName)
            continue;
        const QString path = absoluteName(name);
        const TFileKind kind = StatFile(path).Kind;
        if (kind == TFileKind::Regular) {
            OpenFolder(folderOf(path));
            // The lookup answers through a callback, so FCurFileName changes when the file is
            // found and not here.
            LocateFile(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1));
            break;
        }
        if (kind == TFileKind::Folder) {
            OpenFolder(path);
            break;
        }
    }
    raise();
    activateWindow();
}

void TfMain::dragEnterEvent(QDragEnterEvent* event)
{
    // Thumbnails dragged out of our own list drop only on tree folders.
    if (event->source() == ThumbView)
        event->ignore();
    else if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfMain::dropEvent(QDropEvent* event)
{
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names << FileNameFromUrl(url);
    // A drop of web addresses alone is left unaccepted.
    if (names.isEmpty())
        return;
    event->acceptProposedAction();
    RunGuarded(this, [&] { DropFiles(names); });
}

// An active zoom paints the picture itself. Otherwise the display bitmap is drawn, or the plain
// background when there is none.
void TfMain::PaintBox1Paint(QPainter& canvas)
{
    if (FPictureView->Zoom().Active()) {
        FPictureView->Zoom().Paint(canvas, PaintBox1->PaintRect());
        return;
    }
    if (FDispBitmap.Empty()) {
        canvas.fillRect(PaintBox1->rect(), ToQColor(clBtnFace));
        return;
    }
    QImage shown = FDispBitmap.AsQImage();
    // With the ratio set, drawImage counts in units of the paint box: an 800 x 600 bitmap at ratio
    // 2 covers 400 x 300 and keeps its full detail.
    shown.setDevicePixelRatio(FDispRatio);
    canvas.drawImage(0, 0, shown);
}

// Busy until the window has been shown and painted, the delayed start-up and file lookups are
// over, and the tree's probes, a running extraction and the thumbnail thread have finished.
bool TfMain::StartupBusy() const
{
    if (!FShown || !FPainted || FInitPending || FLocatesPending > 0 || VornDirFileTree1->ProbesPending()
        || FPictureView->ExtractionPending())
        return true;
    return ThumbView->ThumbThread() && ThumbView->ThumbThread()->Busy();
}

// Shutdown in a fixed order: mark the window as closing, detach the callbacks, stop the timers and
// threads, then save while the widgets still exist to be read.
void TfMain::FormDestroy()
{
    if (FDestroyed)
        return;
    // Set before anything else, so that a second call returns at once and DelayedInit, LocateFile
    // and the tree handler do nothing further.
    FDestroyed = true;
    VornDirFileTree1->OnChange = nullptr;
    // A folder that answers too late while the window closes tells nobody.
    VornDirFileTree1->OnError = [](QObject*, QString&, bool& handled) { handled = true; };
    ThumbView->ClearLargeImages();
    ThumbView->OnSelectItem = nullptr;
    ThumbView->OnGetExifInfo = nullptr;
    tmAutoBrowse->stop();
    StopGifAnimation();
    ThumbView->OnFindDir = nullptr;
    ThumbView->OnFindDirComplete = nullptr;
    if (FHasOwner) {
        ThumbView->StopThreads();
        // This also runs from the destructor, where an exception getting out would end the
        // program; a failed save is dropped instead.
        try {
            SaveSettings();
        } catch (...) {
        }
    }
}

bool TfMain::eventFilter(QObject* watched, QEvent* event)
{
    // The title is set at each show because several commands share the dialog. The event still
    // goes on to the base class.
    if (watched == ColorDialog1 && event->type() == QEvent::Show)
        ColorDialog1->setWindowTitle(FColorDlgCaption);
    return QMainWindow::eventFilter(watched, event);
}

bool TfMain::event(QEvent* event)
{
    // Hints of menu entries and actions show in the first status panel.
    if (event->type() == QEvent::StatusTip) {
        // QMainWindow would show the hint as a temporary status bar message, which covers the
        // panels; returning true keeps it from doing so.
        StatusBar1->SetPanelText(0, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Show events come again after the window was hidden, so the flag limits this to the first.
    if (!FShown) {
        FShown = true;
        // The native window handle does not exist before the window is created for showing, so the
        // connection cannot be made in the constructor.
        if (QWindow* window = windowHandle())
            connect(window, &QWindow::screenChanged, this, [this] { RunGuarded(this, [this] { FPictureView->ScreenChanged(); }); });
        FormShow();
    }
}

void TfMain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!FPainted) {
        // Set before FormPaint, so that a paint event arriving during it cannot start a second
        // start-up.
        FPainted = true;
        FormPaint();
    }
}

void TfMain::closeEvent(QCloseEvent* event)
{
    // Settings are saved while the window still has its final state.
    FormDestroy();
    QMainWindow::closeEvent(event);
}
