/*
 * Loads the chosen picture, lays it out in the picture area and keeps it in step with effects,
 * turns, zoom and changes of the window. A selection in the list goes through ThumbViewSelectItem,
 * if need be an extraction, and ShowSelected to ShowPicture, which chooses between the quick load,
 * the normal loads and RotationPath. A load sizes the paint box first and then fills FDispBitmap,
 * the bitmap on screen, to match it. FWorkBitmap holds the larger picture that effects work on and
 * stays empty until one needs it. Both bitmaps and the picture's sizes live in the main window,
 * where the commands use them too.
 */
#include "app/PictureView.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "app/MainCommands.h"
#include "app/ScrollBox.h"
#include "app/StatusBar.h"
#include "app/Zoom.h"
#include "app/MemberExtractor.h"
#include "app/PicturePreloader.h"
#include "app/fMain.h"
#include "archive/Zippers.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "effects/Bitmap.h"
#include "imaging/ExifProperties.h"
#include "imaging/GdipImage.h"
#include "imaging/Graphic.h"
#include "imaging/JpegImage.h"
#include "imaging/BitmapGraphic.h"
#include "imaging/Picture.h"
#include "imaging/RawCodec.h"
#include "shell/MarkerFile.h"
#include "imaging/ResampleBilinear.h"
#include "imaging/ThumbnailMaker.h"
#include "shell/FileAccess.h"
#include "shell/FileNames.h"
#include "support/VornTranslator.h"
#include "widgets/PaintBox.h"

namespace {

// An error of a picture load, shown in the picture area's error label.
class TPictureLoadError : public std::runtime_error {
public:
    // The message travels as UTF-8 and ShowPicture reads it back with fromStdString, so translated
    // text survives the exception.
    explicit TPictureLoadError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A full-size bitmap of a picture that the imaging layer would refuse to
// decode is refused before it is allocated: a small file can declare a size
// that asks for gigabytes.
void requireDecodableSize(int width, int height)
{
    // Both factors are widened before they are multiplied: 70000 by 70000 is 4.9 billion, more
    // than a 32-bit int holds.
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > MaxDecodePixels)
        throw TPictureLoadError(TranslateText(QStringLiteral("The picture cannot be decoded.")));
}

// The dot is kept, and only the file name is searched: "a.tar.GZ" gives ".gz", and a dot in a
// folder name does not count. Without a dot the result is empty.
QString lowerExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

// The degrees orientations 1..8 add to the remembered rotation in normal
// mode; the mirrored ones are shown as stored there.
constexpr int kNormalDegrees[9] = {0, 0, 0, 180, 0, 0, 90, 0, 270};

// Takes clockwise degrees; values other than 90, 180 and 270 mean no turn.
int rotationFlipOf(int degrees)
{
    switch (degrees) {
    case 90: return Rotate90FlipNone;
    case 180: return Rotate180FlipNone;
    case 270: return Rotate270FlipNone;
    default: return RotateNoneFlipNone;
    }
}

// Delphi-style FormatFloat with up to Decimals optional decimals, halves away
// from zero.
QString formatOptionalDecimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // With one decimal 1.25 becomes 12.5, then 13 after adding the half and rounding down, and so
    // 1.3.
    const double rounded = std::floor(value * scale + 0.5) / scale;
    QString text = QString::number(rounded, 'f', decimals);
    // Zeros are cut only behind a decimal point: "2.0" becomes "2", while "10" without decimals
    // keeps its zero.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

TPictureView::TPictureView(TfMain& window)
    : W(window)
    , FZoom(std::make_unique<TZoom>(window))
    , FExtractor(std::make_unique<TMemberExtractor>())
    , FPreloader(std::make_unique<TPicturePreloader>())
{
}

// Defined here, where the types held by the unique pointers are complete and can be deleted.
TPictureView::~TPictureView() = default;

bool TPictureView::FitMode() const
{
    // Full screen fits the picture whatever the state of the action.
    return FFullScreen || W.Commands->actFitView->isChecked();
}

// Shows the picture again at once for the present area, then lets one resize within the next
// second reload it even outside fit mode, in case the final size arrives later. ScrollBox1Resize
// lowers the flag when it uses it.
void TPictureView::ReloadForNewArea()
{
    if (W.FCurFilePath.isEmpty() || W.FDispBitmap.Empty())
        return;
    ShowPicture(QString(), W.FCurFilePath);
    // The window manager answers soon or never: a resize much later is the
    // user's, which keeps its usual meaning.
    FReloadOnResize = true;
    // The window is the timer's context object, so the lambda is not run once the window is gone.
    QTimer::singleShot(1000, &W, [this] { FReloadOnResize = false; });
}

// Gives an image the turn that ShowPicture gives the shown picture, so its choice between quick
// and normal mode must stay the same as there. In normal mode the degrees are added: orientation 6
// (90) with a mark of 270 makes 360, hence no turn.
void TPictureView::TurnAsShown(TGdipImage& image) const
{
    const int orientation = W.FOrientation >= 1 && W.FOrientation <= 8 ? W.FOrientation : 0;
    if (W.Commands->actQuickShow->isChecked() && IsQuickType(W.FCurFilePath)) {
        if (orientation > 0)
            image.RotateFlip(OrientationRotateFlip(orientation));
        image.RotateFlip(rotationFlipOf(W.FRotation));
    } else {
        image.RotateFlip(rotationFlipOf((W.FRotation + kNormalDegrees[orientation]) % 360));
    }
}

// The tabs on both sides make whole extensions match; without them ".jp" would be found inside
// ".jpg".
bool TPictureView::IsQuickType(const QString& path)
{
    const QString ext = lowerExtension(path);
    // A RAW file shows its embedded preview in quick mode.
    return !ext.isEmpty() &&
           (QStringLiteral("\t.bmp\t.jpg\t.jpeg\t.jpe\t.jfif\t.tiff\t.tif\t.png\t").contains(QLatin1Char('\t') + ext + QLatin1Char('\t')) ||
            IsRawFileName(path));
}

// The list holds neither ".jpg" nor ".jpeg", so in normal mode those are loaded through TPicture
// instead.
bool TPictureView::IsGdipType(const QString& path)
{
    const QString ext = lowerExtension(path);
    return !ext.isEmpty() && QStringLiteral(".jpe\t.jfif\t.exif\t.tiff\t.tif\t.png").contains(ext);
}

// A member of an archive is shown from its extracted file.
QString TPictureView::RealFile(const QString& path) const
{
    TZippers* zippers = W.VornDirFileTree1->Zippers();
    QString file;
    if (zippers && path.contains(QLatin1Char('|')) && zippers->FindExtracted(path, file))
        return file;
    return path;
}

bool TPictureView::ExtractionPending() const
{
    return FExtractor->Busy();
}

QString TPictureView::ListedFolder() const
{
    // The folder whose records the list shows (a level inside an archive
    // names its members after it), whatever the tree has selected since.
    return W.ThumbView->ImageDir();
}

int TPictureView::RotationMark(const QString& path, QString* markerPath)
{
    return RotationMarkOf(path, markerPath);
}

void TPictureView::ThumbViewSelectItem(int item, bool selected)
{
    // Deselections are ignored, so the shown picture stays until another item is selected.
    if (!selected || item < 0 || item >= W.ThumbView->Count())
        return;
    // Whatever was being extracted for the selection before is not wanted.
    FExtractor->Stop();
    const QString path = ListedFolder() + W.ThumbView->ItemCaption(item);
    TZippers* zippers = W.VornDirFileTree1->Zippers();
    QString file;
    if (zippers && path.contains(QLatin1Char('|')) && !zippers->FindExtracted(path, file)) {
        // A large member takes a while: the window goes on meanwhile.
        W.PaintBox1->setToolTip(QString());
        ShowNotice(TranslateText(QStringLiteral("Extracting the picture from its archive...")));
        // Only the asked path is passed on: ShowPicture finds the extracted file through RealFile
        // and reports an error when there is none.
        FExtractor->Start(path, zippers->Resolver(), TExtractLimits(),
                          [this](const QString& asked, const QString&) { ExtractionDone(asked); });
        return;
    }
    ShowSelected(item);
}

void TPictureView::ExtractionDone(const QString& path)
{
    // Shown only while that member is still the selected one.
    const int item = W.ThumbView->ItemIndex();
    // Compared by path and not by index, because the list may show another folder by the time the
    // extraction ends.
    if (item < 0 || ListedFolder() + W.ThumbView->ItemCaption(item) != path)
        return;
    ShowSelected(item);
}

void TPictureView::ShowSelected(int item)
{
    W.PaintBox1->setToolTip(QString());
    W.FOrientation = W.ThumbView->FileInfos()[item]->Orientation;
    const QString folder = ListedFolder();
    const QString name = W.ThumbView->ItemCaption(item);
    // An orientation of 0 in the record means none is known, so the file's own tag is read. This
    // must happen before ShowPicture, which derives the turn from FOrientation.
    if (W.FOrientation == 0 && OrientationFromFile(name)) {
        const TGdipImage image = TGdipImage::FromFile(RealFile(folder + name));
        W.FOrientation = TextToIntDef0(GetPropertyText(image, 274));
    }
    ShowPicture(folder, name);
}

// Shared by ShowSelected and PreloadNeighbours, so that a picture is decoded ahead with the same
// source of orientation as when it is shown.
bool TPictureView::OrientationFromFile(const QString& name)
{
    return QStringList({QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe"), QStringLiteral(".jfif")})
               .contains(lowerExtension(name)) ||
           IsRawFileName(name);
}

// Forgets the browsing direction along with the decodes, so the next picture shown has its
// following neighbour read first.
void TPictureView::DropPreloads()
{
    FLastShownItem = -1;
    FBackwards = false;
    FPreloader->Drop();
}

bool TPictureView::PreloadBusy() const
{
    return FPreloader->Busy();
}

void TPictureView::PreloadNeighbours()
{
    const int item = W.ThumbView->ItemIndex();
    const int count = W.ThumbView->Count();
    const QString folder = ListedFolder();
    // Neighbours make sense only while the list's current item is the picture on screen. After a
    // reload with the list in another folder the paths differ and nothing is queued.
    if (item < 0 || item >= count || RealFile(folder + W.ThumbView->ItemCaption(item)) != W.FCurFilePath)
        return;
    // Read ahead where the person goes: forwards unless they went back last.
    if (FLastShownItem >= 0 && item != FLastShownItem)
        FBackwards = item < FLastShownItem;
    FLastShownItem = item;
    const bool backwards = FBackwards;
    const QSize client = W.ScrollBox1->viewport()->size();
    std::vector<TPicturePreloader::TJob> jobs;
    // The worker takes jobs in order, so the likelier neighbour goes first: at item 5 after coming
    // from 6, item 4 is queued before 6.
    for (const int step : {backwards ? -1 : 1, backwards ? 1 : -1}) {
        const int neighbour = item + step;
        if (neighbour < 0 || neighbour >= count)
            continue;
        const QString name = W.ThumbView->ItemCaption(neighbour);
        TPicturePreloader::TJob job;
        // A member of an archive not extracted yet waits for its selection.
        job.Path = RealFile(folder + name);
        if (job.Path.contains(QLatin1Char('|')))
            continue;
        // The worker may not touch the window, so the settings a load depends on are copied into
        // the job. If one differs when the picture is shown, the view asks for another decode and
        // the one made ahead is of no use.
        job.ClientWidth = client.width();
        job.ClientHeight = client.height();
        job.Fit = FitMode();
        job.DeviceRatio = DeviceRatio();
        job.Quick = W.Commands->actQuickShow->isChecked();
        job.MarkRotate = W.Commands->actMarkRotateInfo->isChecked();
        job.Orientation = W.ThumbView->FileInfos()[neighbour]->Orientation;
        job.ReadOrientation = job.Orientation == 0 && OrientationFromFile(name);
        jobs.push_back(job);
    }
    // An empty list is handed over too, which removes what was queued for the previous picture.
    FPreloader->Preload(std::move(jobs));
}

// Replaces the picture by a text. Emptying the display bitmap also keeps the effect commands from
// running, since they ask for a picture first.
void TPictureView::ShowNotice(const QString& text)
{
    StopPlayback();
    W.FDispBitmap.SetSize(0, 0);
    W.FWorkBitmap.SetSize(0, 0);
    W.lbErrMsg->setText(text);
    W.lbErrMsg->show();
    W.lbErrMsg->raise();
    ClearPicStatus();
    W.PaintBox1->update();
}

// The one way a picture gets on screen. With a folder, name is the file's caption and becomes the
// current picture; with an empty folder, name is the full path of the current picture, which is
// loaded again. Errors do not leave the method: they empty the display bitmap and appear in the
// error label.
void TPictureView::ShowPicture(const QString& folder, const QString& name)
{
    // Keeps FLoading above zero during the load, so resizes caused by the layout's own scroll bars
    // do not start another load from ScrollBox1Resize.
    const TLoadingScope loading(FLoading);
    W.lbErrMsg->hide();
    // Cleared first, so that the previous picture's turn does not carry over when marks are
    // switched off or the file has none.
    W.FRotation = 0;
    const QString path = RealFile(folder + name);
    try {
        if (path.contains(QLatin1Char('|')))
            throw TPictureLoadError(TranslateText(QStringLiteral("The picture cannot be taken from its archive.")));
        if (!IsRegularFile(path))
            throw TPictureLoadError(TranslateText(QStringLiteral("Picture not Found.")));
        // Set only once the file is known to exist, and before the loads, because RotationPath and
        // the status bar texts read FCurFilePath.
        if (!folder.isEmpty()) {
            W.FCurFileName = name;
            W.FCurFilePath = path;
        }
        if (W.Commands->actMarkRotateInfo->isChecked())
            W.FRotation = RotationMark(path);
        QElapsedTimer timer;
        const bool debug = W.Commands->actDebugMode->isChecked();
        if (debug)
            timer.start();
        if (W.Commands->actQuickShow->isChecked() && IsQuickType(path)) {
            QuickDisplayLoad(path);
        } else {
            const int orientation = W.FOrientation >= 1 && W.FOrientation <= 8 ? W.FOrientation : 0;
            // Orientation and mark become one turn: orientation 3 (180) with a mark of 270 gives
            // 450, which is 90. Only a turned picture needs the longer way through the work
            // bitmap.
            switch ((W.FRotation + kNormalDegrees[orientation]) % 360) {
            case 90: RotationPath(Dextrorotation90Transform); break;
            case 180: RotationPath(Rotate180Transform); break;
            case 270: RotationPath(Levorotation90Transform); break;
            default: NormalDisplayLoad(path); break;
            }
        }
        if (debug)
            W.setWindowTitle(QStringLiteral("%1: %2%3")
                                 .arg(TranslateText(QStringLiteral("Debug Mode - Draw Time")))
                                 .arg(timer.elapsed() / 1000.0, 0, 'f', 3)
                                 .arg(TranslateText(QStringLiteral("s"))));
        W.PaintBox1->update();
    } catch (const std::exception& e) {
        // An empty display bitmap marks the failure for the rest of the program: no neighbours are
        // read ahead and reloads on resize are skipped.
        W.FDispBitmap.SetSize(0, 0);
        W.lbErrMsg->setText(TranslateText(QStringLiteral("Load Picture Error")) + QChar(0xFF1A) + QString::fromStdString(e.what()));
        W.lbErrMsg->show();
        W.lbErrMsg->raise();
        ClearPicStatus();
    }
    // Stands outside the try block, so the zoom and the listener hear of failed loads as well.
    FZoom->PictureLoaded();
    // Also after a reload: a new picture area wants its neighbours at its size.
    if (!W.FDispBitmap.Empty())
        PreloadNeighbours();
    if (OnPictureShown)
        OnPictureShown();
}

void TPictureView::StopPlayback()
{
    W.StopGifAnimation();
}

// Images are drawn over this fill, so their transparent parts take the colour of the button
// palette of the area.
void TPictureView::FillWithBoxColour(TBitmap& bitmap) const
{
    const QColor colour = W.ScrollBox1->palette().color(QPalette::Button);
    bitmap.Fill(static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                static_cast<std::uint8_t>(colour.blue()));
}

TGdipImage TPictureView::OpenImage(const QString& path)
{
    TGdipImage image = TGdipImage::FromFile(path);
    // An invalid image becomes an exception here, so the loads need no checks of their own and
    // ShowPicture shows the message.
    if (!image.IsValid())
        throw TPictureLoadError(TranslateText(QStringLiteral("The picture cannot be decoded.")));
    return image;
}

void TPictureView::ApplyResolutionRule(const TGdipImage& image)
{
    // Resolutions are compared as whole numbers, so 72.9 and 72.1 count as equal. With a lower
    // vertical value the sizes are exchanged: 1700 by 1100 at 200 by 100 is laid out as 1100 by
    // 1700.
    const int h = static_cast<int>(image.HorizontalResolution());
    const int v = static_cast<int>(image.VerticalResolution());
    if (v < h) {
        W.FPicWidth = image.Height();
        W.FPicHeight = image.Width();
    } else {
        W.FPicWidth = image.Width();
        W.FPicHeight = image.Height();
    }
}

void TPictureView::QuickDisplayLoad(const QString& path)
{
    StopPlayback();
    W.FWorkBitmap.SetSize(0, 0);
    const TGdipImage image = OpenImage(path);
    // Orientations 5 to 8 contain a quarter turn and so swap width and height; a mark of 90 or 270
    // swaps them once more. A 4000 by 3000 picture with orientation 6 is laid out as 3000 by 4000,
    // and with a mark of 90 as 4000 by 3000 again.
    const bool turned = W.FOrientation >= 5 && W.FOrientation <= 8;
    W.FPicWidth = turned ? image.Height() : image.Width();
    W.FPicHeight = turned ? image.Width() : image.Height();
    if (W.FRotation == 90 || W.FRotation == 270)
        std::swap(W.FPicWidth, W.FPicHeight);
    const QString ext = lowerExtension(path);
    if (ext == QLatin1String(".tif") || ext == QLatin1String(".tiff"))
        ApplyResolutionRule(image);
    LayoutPaintBox(W.FPicWidth, W.FPicHeight);
    const int boxW = W.PaintBox1->width();
    const int boxH = W.PaintBox1->height();
    W.FScaled = W.FPicWidth != boxW || W.FPicHeight != boxH;
    const QSize shown = DisplaySize();

    // The image is scaled down before it is turned, so only a small layer is flipped. The layer
    // already has the shape of the turned box: a 4000 by 3000 picture for a 300 by 400 box is
    // squeezed into 300 by 400, turned to 400 by 300, and stretched back into the box, which
    // undoes the distortion.
    TGdipImage layer = TGdipImage::CreateArgb(shown.width(), shown.height());
    image.DrawImage(layer, 0, 0, shown.width(), shown.height(), InterpolationModeBilinear);
    // The stored orientation comes first, as the mark counts from the upright picture.
    if (W.FOrientation >= 1 && W.FOrientation <= 8)
        layer.RotateFlip(OrientationRotateFlip(W.FOrientation));
    layer.RotateFlip(rotationFlipOf(W.FRotation));
    W.FDispBitmap.SetSize(shown.width(), shown.height());
    FillWithBoxColour(W.FDispBitmap);
    layer.DrawImage(W.FDispBitmap, 0, 0, shown.width(), shown.height());
    ShowPicStatus(W.FPicWidth, W.FPicHeight, true);
}

void TPictureView::NormalDisplayLoad(const QString& path)
{
    StopPlayback();
    W.FWorkBitmap.SetSize(0, 0);
    if (IsGdipType(path))
        GdipDisplayLoad(path);
    else
        PictureClassDisplayLoad(path);
    W.ShowExtraProcessIfPlaying();
}

// Besides opening the image it sets FPicWidth and FPicHeight. Callers lay out and draw with those,
// which may be the image's sizes exchanged; PNG files keep theirs as stored.
TGdipImage TPictureView::OpenSized(const QString& path)
{
    TGdipImage image = OpenImage(path);
    W.FPicWidth = image.Width();
    W.FPicHeight = image.Height();
    if (lowerExtension(path) != QLatin1String(".png"))
        ApplyResolutionRule(image);
    return image;
}

// Draws without turning, because ShowPicture comes this way only when orientation and mark ask for
// no turn.
void TPictureView::GdipDisplayLoad(const QString& path)
{
    const TGdipImage image = OpenSized(path);
    LayoutPaintBox(W.FPicWidth, W.FPicHeight);
    const int boxW = W.PaintBox1->width();
    const int boxH = W.PaintBox1->height();
    W.FScaled = W.FPicWidth != boxW || W.FPicHeight != boxH;
    const QSize shown = DisplaySize();
    W.FDispBitmap.SetSize(shown.width(), shown.height());
    FillWithBoxColour(W.FDispBitmap);
    image.DrawImage(W.FDispBitmap, 0, 0, shown.width(), shown.height());
    ShowPicStatus(W.FPicWidth, W.FPicHeight, true);
}

// Fills the display bitmap in one of three ways: a 24-bit bitmap is resampled straight from its
// own pixels, another scaled picture is first drawn into a temporary bitmap, and a picture at its
// own size is drawn directly.
void TPictureView::PictureClassDisplayLoad(const QString& path)
{
    TPicture picture;
    picture.LoadFromFile(path);
    TGraphic* graphic = picture.Graphic();
    W.FPicWidth = picture.Width();
    W.FPicHeight = picture.Height();
    LayoutPaintBox(W.FPicWidth, W.FPicHeight);
    ShowPicStatus(W.FPicWidth, W.FPicHeight, true);
    const int boxW = W.PaintBox1->width();
    const int boxH = W.PaintBox1->height();
    if (lowerExtension(path) == QLatin1String(".gif"))
        W.StartGifAnimation(*graphic, path);
    W.FScaled = W.FPicWidth != boxW || W.FPicHeight != boxH;
    const QSize shown = DisplaySize();
    if (W.FScaled && graphic->IsBitmap24()) {
        W.FDispBitmap.SetSize(shown.width(), shown.height());
        ResampleBilinear(W.FDispBitmap, static_cast<TBitmapGraphic*>(graphic)->Bitmap());
    } else if (W.FScaled) {
        if (graphic->IsJpeg()) {
            auto* jpeg = static_cast<TJpegImage*>(graphic);
            // Uses the ratio DisplaySize has just stored. FPicWidth and FPicHeight were taken
            // before, so the status bar goes on showing the size without this scale.
            jpeg->SetScale(TJpegImage::ScaleForBox(jpeg->FullWidth(), jpeg->FullHeight(), boxW, boxH, W.FDispRatio));
        }
        // Checked after the scale is set, since the graphic's present size is what gets allocated.
        requireDecodableSize(graphic->Width(), graphic->Height());
        TBitmap full(graphic->Width(), graphic->Height());
        graphic->Draw(full, 0, 0);
        W.FDispBitmap.SetSize(shown.width(), shown.height());
        ResampleBilinear(W.FDispBitmap, full);
    } else {
        // The box equals the picture here and the ratio is 1, so logical and device pixels are the
        // same.
        W.FDispBitmap.SetSize(boxW, boxH);
        FillWithBoxColour(W.FDispBitmap);
        graphic->Draw(W.FDispBitmap, 0, 0);
    }
}

// Loads the source for effects and turns into the given bitmap. A JPEG may come reduced to what
// the box needs, so the bitmap can be smaller than FPicWidth by FPicHeight. In a rotating load the
// box is also laid out here, as the JPEG scale depends on it.
void TPictureView::LoadFullPicture(const QString& path, TBitmap& bitmap)
{
    StopPlayback();
    if (IsGdipType(path)) {
        const TGdipImage image = OpenSized(path);
        requireDecodableSize(W.FPicWidth, W.FPicHeight);
        // A half turn keeps the size, so nothing after this would lay the
        // box out for this picture rather than the previous one.
        if (W.FRotating)
            LayoutPaintBox(W.FPicWidth, W.FPicHeight);
        bitmap.SetSize(W.FPicWidth, W.FPicHeight);
        FillWithBoxColour(bitmap);
        image.DrawImage(bitmap, 0, 0, W.FPicWidth, W.FPicHeight);
    } else {
        TPicture picture;
        picture.LoadFromFile(path);
        TGraphic* graphic = picture.Graphic();
        W.FPicWidth = picture.Width();
        W.FPicHeight = picture.Height();
        if (W.FRotating)
            LayoutPaintBox(W.FPicWidth, W.FPicHeight);
        if (lowerExtension(path) == QLatin1String(".gif"))
            W.StartGifAnimation(*graphic, path);
        if (graphic->IsJpeg()) {
            // Fine enough for the box's device pixels, which the picture
            // is shown at once turned.
            auto* jpeg = static_cast<TJpegImage*>(graphic);
            // Asks for the ratio directly, as FDispRatio may still belong to the picture shown
            // before.
            jpeg->SetScale(TJpegImage::ScaleForBox(jpeg->FullWidth(), jpeg->FullHeight(), W.PaintBox1->width(),
                                                   W.PaintBox1->height(), DeviceRatio()));
        }
        requireDecodableSize(graphic->Width(), graphic->Height());
        bitmap.SetSize(graphic->Width(), graphic->Height());
        FillWithBoxColour(bitmap);
        graphic->Draw(bitmap, 0, 0);
    }
    W.ShowExtraProcessIfPlaying();
}

// Shows a turned picture by running the turn as an effect. FScaled set to true and an emptied work
// bitmap make ApplyToPicture load the file into FWorkBitmap and turn that, and FRotating tells
// LoadFullPicture to lay out the box.
void TPictureView::RotationPath(TEffectTransform transform)
{
    W.FRotating = true;
    W.FScaled = true;
    W.FWorkBitmap.SetSize(0, 0);
    try {
        ApplyToPicture(transform, nullptr, true);
    } catch (...) {
        // Lowered on failure too; otherwise later effects that load the full picture would lay out
        // the box again.
        W.FRotating = false;
        throw;
    }
    // Only now is the real answer known: the forced value gives way to a comparison of the turned
    // bitmap with its box.
    W.FScaled = W.FWorkBitmap.Width() != W.PaintBox1->width() || W.FWorkBitmap.Height() != W.PaintBox1->height();
    W.FRotating = false;
    ShowPicStatus(W.FPicWidth, W.FPicHeight, true);
}

void TPictureView::LayoutPaintBox(int w, int h)
{
    FZoom->Drop();
    TScrollBox* box = W.ScrollBox1;
    // Both bars go first, so that the viewport is measured at its full size and not at what the
    // previous picture's bars left.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int clientW = box->viewport()->width();
    const int clientH = box->viewport()->height();
    if ((h > clientH || w > clientW) && !FitMode()) {
        // From the top-left corner, also when it is larger in one direction only.
        box->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        W.PaintBox1->resize(w, h);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        box->horizontalScrollBar()->setValue(0);
        box->verticalScrollBar()->setValue(0);
        return;
    }
    box->setAlignment(Qt::AlignCenter);
    // Fitting can be passed as true: this point is reached either in fit mode or with a picture
    // that fits anyway, and LaidOutSize does not enlarge.
    W.PaintBox1->resize(LaidOutSize(w, h, clientW, clientH, true));
}

// Rounds to the nearest device pixel and keeps at least one: 333 by 200 at a ratio of 1.5 becomes
// 500 by 300.
QSize TPictureView::DeviceSize(const QSize& box, double ratio)
{
    if (ratio == 1.0)
        return box;
    return QSize(std::max(1, static_cast<int>(std::lround(box.width() * ratio))),
                 std::max(1, static_cast<int>(std::lround(box.height() * ratio))));
}

// The way back from DeviceSize, up to rounding: 500 by 300 at 1.5 gives 333 by 200.
QSize TPictureView::LogicalSize(const QSize& pixels, double ratio)
{
    if (ratio == 1.0)
        return pixels;
    return QSize(std::max(1, static_cast<int>(std::lround(pixels.width() / ratio))),
                 std::max(1, static_cast<int>(std::lround(pixels.height() / ratio))));
}

double TPictureView::DeviceRatio() const
{
    return W.PaintBox1->devicePixelRatioF();
}

// Stores the ratio as well as returning the size. The box must be laid out and FScaled set before
// the call, or both come from the previous picture.
QSize TPictureView::DisplaySize()
{
    // A picture at its own size has no more pixels to show: the screen
    // enlarges them as they are.
    W.FDispRatio = W.FScaled ? DeviceRatio() : 1.0;
    return DeviceSize(W.PaintBox1->size(), W.FDispRatio);
}

// Fills the display bitmap from source at the density of the screen. Source must not be
// FDispBitmap itself, which is resized before source is read.
void TPictureView::ShowResampled(const TBitmap& source)
{
    const QSize box = W.PaintBox1->size();
    W.FDispRatio = QSize(source.Width(), source.Height()) == box ? 1.0 : DeviceRatio();
    const QSize shown = DeviceSize(box, W.FDispRatio);
    W.FDispBitmap.SetSize(shown.width(), shown.height());
    ResampleBilinear(W.FDispBitmap, source);
}

QSize TPictureView::LaidOutSize(int w, int h, int clientW, int clientH, bool fit)
{
    if (fit && (h > clientH || w > clientW)) {
        // The tighter side decides: 4000 by 3000 in an area of 1000 by 600 gives ratios 0.25 and
        // 0.2, so the box becomes 800 by 600. The preloader uses the same method to foresee the
        // box.
        const double r = std::min(double(clientH) / h, double(clientW) / w);
        // A very long, thin picture would round to nothing.
        w = std::max(1, static_cast<int>(std::nearbyint(w * r)));
        h = std::max(1, static_cast<int>(std::nearbyint(h * r)));
    }
    return QSize(w, h);
}

int TPictureView::NormalDegrees(int orientation)
{
    return orientation >= 1 && orientation <= 8 ? kNormalDegrees[orientation] : 0;
}

// Runs a transform on the picture and shows the result. It chooses the bitmap, lays the box out
// again if the size changed, and refills the display bitmap when needed. Without data the window's
// current parameters are used.
void TPictureView::ApplyToPicture(TEffectTransform transform, const TEffectParams* data, bool useWorkBitmap)
{
    // Effects work on the picture as laid out without zoom; the zoom comes
    // back afterwards, showing them.
    const double zoom = FZoom->Factor();
    FZoom->Leave();
    // A picture shown scaled is worked on in its larger form, which keeps the detail. Quick show
    // works on the display bitmap instead, unless the caller insists, as RotationPath does.
    const bool useWork = W.FScaled && (useWorkBitmap || !W.Commands->actQuickShow->isChecked());
    // A width of 0 means not loaded yet. Once loaded, the bitmap is kept, so that successive
    // effects build on each other.
    if (useWork && W.FWorkBitmap.Width() == 0)
        LoadFullPicture(W.FCurFilePath, W.FWorkBitmap);
    TBitmap& target = useWork ? W.FWorkBitmap : W.FDispBitmap;
    const int w0 = target.Width();
    const int h0 = target.Height();
    // The display bitmap keeps its pixel density through a transform, also
    // one that turns it.
    const double targetRatio = useWork ? 1.0 : W.FDispRatio;
    const TEffectParams params = data ? *data : W.EffectParams();
    QElapsedTimer timer;
    timer.start();
    transform(params, target);
    const qint64 elapsed = timer.elapsed();
    W.StatusBar1->SetPanelText(0, QStringLiteral("%1 %2 %3")
                                      .arg(TranslateText(QStringLiteral("Time Spent")))
                                      .arg(elapsed / 1000.0, 0, 'f', 3)
                                      .arg(TranslateText(QStringLiteral("s"))));
    // A quarter turn swaps the sides. A display bitmap of 600 by 300 at a ratio of 1.5 becomes 300
    // by 600, and the layout gets 200 by 400.
    if (target.Width() != w0 || target.Height() != h0) {
        const QSize laidOut = LogicalSize(QSize(target.Width(), target.Height()), targetRatio);
        LayoutPaintBox(laidOut.width(), laidOut.height());
    }
    if (useWork) {
        // Resampled after the layout, since the size of the box decides how many pixels are made.
        ShowResampled(W.FWorkBitmap);
        FZoom->WorkBitmapChanged();
    } else if (QSize(target.Width(), target.Height()) != DeviceSize(W.PaintBox1->size(), targetRatio)) {
        // A turned display bitmap no longer fits its fitted box: painted
        // unscaled, only its top-left part would show.
        const TBitmap turned = std::move(W.FDispBitmap);
        // The bitmap was moved out first, because ShowResampled resizes FDispBitmap before it
        // reads its source.
        ShowResampled(turned);
    }
    W.PaintBox1->update();
    if (zoom > 0)
        FZoom->ZoomTo(zoom, W.ScrollBox1->viewport()->rect().center());
}

// Adds a turn to the one remembered in the file's marker. A mark of 270 and a turn of 90 make 360,
// which leaves angle 0, so the marker is removed instead of replaced.
void TPictureView::UpdateRotateMark(const QString& path, int delta)
{
    ShowPicStatus(W.FPicWidth, W.FPicHeight, false);
    if (!W.Commands->actMarkRotateInfo->isChecked())
        return;
    QString old;
    delta += RotationMark(path, &old);
    const int angle = delta % 360;
    if (angle < 1) {
        if (!old.isEmpty())
            RemoveMarkerFile(old);
    } else {
        // The marker's name carries the angle: "a.jpg" turned by 90 gets "a.jpg~90". Hence a new
        // angle means a new file and not new content.
        const QString marker = path + QStringLiteral("~%1").arg(angle);
        if (marker != old) {
            // The old mark goes only once the new one stands, so a name that
            // cannot be created keeps the mark the file had.
            QString error;
            if (!CreateMarkerFile(marker, &error))
                W.StatusBar1->SetPanelText(0, error);
            else if (!old.isEmpty())
                RemoveMarkerFile(old);
        }
    }
    // TurnAsShown reads this value, so it follows the turn without a reload.
    W.FRotation = angle;
}

QString TPictureView::FileSizeText(const QString& path)
{
    const qint64 size = StatFile(path).Size;
    QString text = formatOptionalDecimals(size / 1024.0, 1) + QLatin1Char('K');
    static const char* const units[] = {"K", "M", "G"};
    qint64 v = size >> 10;
    qint64 p = 0;
    int i = 0;
    // p keeps the value one unit below v, so the fraction is not lost in the shift: 1500K leaves v
    // at 1 and p at 1500, shown as 1.465M. Exactly 1024K stays in K, and the units end at G.
    while (i + 1 < 3 && v > 1024) {
        ++i;
        p = v;
        v >>= 10;
    }
    if (i > 0)
        text = formatOptionalDecimals(p / 1024.0, 3) + QLatin1String(units[i]);
    return text;
}

QString TPictureView::ModifyTimeText(const QString& path)
{
    const TFileStatus status = StatFile(path);
    if (status.Kind == TFileKind::Missing)
        return QString();
    const QDateTime time = status.Modified.toLocalTime();
    if (!time.isValid())
        return QString();
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The first panel gives the picture's size, the box's size and the file size, so the layout must
// be done before. After a mere turn the name and time are left as they are.
void TPictureView::ShowPicStatus(int w, int h, bool withFileInfo)
{
    W.StatusBar1->SetPanelText(1, QStringLiteral("%1X%2 (%3X%4) %5")
                                      .arg(w)
                                      .arg(h)
                                      .arg(W.PaintBox1->width())
                                      .arg(W.PaintBox1->height())
                                      .arg(FileSizeText(W.FCurFilePath)));
    if (withFileInfo)
        W.StatusBar1->SetPanelText(3, QStringLiteral("%1 (%2:%3)")
                                          .arg(DisplayFileName(W.FCurFilePath), TranslateText(QStringLiteral("Modify")),
                                               ModifyTimeText(W.FCurFilePath)));
}

void TPictureView::ClearPicStatus()
{
    W.StatusBar1->SetPanelText(1, QString());
    W.StatusBar1->SetPanelText(3, QString());
}

void TPictureView::ThumbViewGetExifInfo(bool, const QString&, const QString&, const QString&, const QString&,
                                        const QString& dtOrigin, int orientation)
{
    if (!W.Commands->actShowPicTip->isChecked()) {
        W.PaintBox1->setToolTip(QString());
        return;
    }
    // The captions are translated once, and an empty first entry shows that this is still to be
    // done. They stand for orientations 2 to 8, hence the index of orientation minus 2 below.
    if (W.FOrientCaptions[0].isEmpty()) {
        const QString mirrorH = TranslateText(QStringLiteral("Mirror Horizontally"));
        const QString plus = QStringLiteral("+");
        W.FOrientCaptions = {mirrorH,
                             TranslateText(QStringLiteral("Ratate 180 Degrees")),
                             TranslateText(QStringLiteral("Mirror Vertically")),
                             mirrorH + plus + TranslateText(QStringLiteral("Levorotation 270 Degrees")),
                             TranslateText(QStringLiteral("Levorotation 90 Degrees")),
                             mirrorH + plus + TranslateText(QStringLiteral("Levorotation 90 Degrees")),
                             TranslateText(QStringLiteral("Levorotation 270 Degrees"))};
    }
    QString text = dtOrigin;
    if (!text.isEmpty())
        text = TranslateText(QStringLiteral("Shoot")) + QLatin1Char(':') + text;
    // Cuts the seconds off the time: "Shoot:2024:05:01 10:20:30" ends after "10:20".
    if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0)
        text.truncate(colon);
    if (orientation > 1 && orientation <= 8) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += W.FOrientCaptions[static_cast<std::size_t>(orientation - 2)];
    }
    W.PaintBox1->setToolTip(text);
}

void TPictureView::PaintBox1MouseDown(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Dragging makes sense only with scroll bars, which LayoutPaintBox switches on for a picture
    // larger than the area.
    if (W.ScrollBox1->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOn &&
        W.ScrollBox1->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        return;
    W.FDragging = true;
    W.FDragPos = event->globalPosition().toPoint();
    // Qt stacks override cursors, so each one set needs one restore; FDragging pairs them up with
    // PaintBox1MouseUp.
    QApplication::setOverrideCursor(Qt::SizeAllCursor);
}

void TPictureView::PaintBox1MouseMove(QMouseEvent* event)
{
    if (!W.FDragging)
        return;
    // Screen positions are used because the paint box itself moves while scrolling, which would
    // shift positions measured inside it.
    const QPoint p = event->globalPosition().toPoint();
    TScrollBox* box = W.ScrollBox1;
    if (box->viewport()->width() < W.PaintBox1->width())
        box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->value() + W.FDragPos.x() - p.x());
    if (box->viewport()->height() < W.PaintBox1->height())
        box->verticalScrollBar()->setValue(box->verticalScrollBar()->value() + W.FDragPos.y() - p.y());
    W.FDragPos = p;
}

void TPictureView::PaintBox1MouseUp(QMouseEvent*)
{
    if (!W.FDragging)
        return;
    W.FDragging = false;
    QApplication::restoreOverrideCursor();
}

// Control zooms about the point under the pointer, Shift scrolls sideways, and otherwise the
// picture scrolls up and down. The result is true in each case.
bool TPictureView::ScrollBox1MouseWheel(QWheelEvent* event)
{
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const int turn = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
        const QPoint anchor = W.ScrollBox1->viewport()->mapFromGlobal(event->globalPosition().toPoint());
        if (turn > 0)
            FZoom->ZoomIn(anchor);
        else if (turn < 0)
            FZoom->ZoomOut(anchor);
        return true;
    }
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    QScrollBar* bar = shift ? W.ScrollBox1->horizontalScrollBar() : W.ScrollBox1->verticalScrollBar();
    // Some platforms turn a shifted wheel into a horizontal one.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    // A usual wheel notch is 120 units and moves the bar by 8, so a turn of 240 moves it by 16.
    // The division counts whole notches only.
    bar->setValue(bar->value() + (delta / 120) * 8);
    return true;
}

void TPictureView::ScrollBox1Resize()
{
    // A zoomed picture keeps its zoom; it is laid out anew when the zoom ends.
    // A load lays the area out itself (its scroll bars come and go).
    if (FZoom->Active() || FLoading > 0)
        return;
    // Taken and cleared before ShowPicture, so one request leads to one reload at most.
    const bool reload = FReloadOnResize;
    FReloadOnResize = false;
    // A file deleted meanwhile is not loaded again, which leaves its picture on screen instead of
    // an error.
    if ((reload || FitMode()) && !W.FCurFilePath.isEmpty() && PathExists(W.FCurFilePath) &&
        W.FDispBitmap.Width() > 0)
        ShowPicture(QString(), W.FCurFilePath);
}

// Reloads when the window comes to a screen with another pixel ratio. A picture at its own size is
// left alone, since its bitmap does not depend on the ratio.
void TPictureView::ScreenChanged()
{
    if (FLoading > 0 || !W.FScaled || W.FDispRatio == DeviceRatio() || W.FCurFilePath.isEmpty() ||
        W.FDispBitmap.Empty() || !PathExists(W.FCurFilePath))
        return;
    ShowPicture(QString(), W.FCurFilePath);
}

void TPictureView::actFitViewExecute()
{
    // The picture on screen is shown again from its file, wherever the tree
    // and the list have gone since it was chosen.
    if (W.FCurFilePath.isEmpty())
        return;
    // The load lays the picture out by the state the fit action has now.
    ShowPicture(QString(), W.FCurFilePath);
}
