// TPictureView: shows one picture file in the main window's picture area.
// Decodes it (quick mode straight at the shown size, normal mode through the
// picture classes or the imaging layer and then resampled), applies the EXIF
// orientation and the remembered rotation, lays out the paint box, runs
// effect transforms on the right bitmap, keeps the rotation marker files,
// writes the picture status and hint, and handles dragging and the wheel.
// A picture shown scaled is decoded and resampled at the device pixels of
// its box (a high-density screen has more than one to a box pixel); the box,
// the layout and the status texts stay in logical pixels.
// Works on the main window's picture state; owned by it; UI thread.
#pragma once

#include <functional>
#include <memory>

#include <QSize>
#include <QString>

#include "effects/EffectTransforms.h"

class QMouseEvent;
class QWheelEvent;
class TBitmap;
class TGdipImage;
class TMemberExtractor;
class TPicturePreloader;
class TZoom;
class TfMain;

class TPictureView {
public:
    explicit TPictureView(TfMain& window);
    ~TPictureView();

    TZoom& Zoom() { return *FZoom; }
    // Pictures are fitted to the picture area: "Fi&t Window" is on, or the
    // window shows full screen.
    bool FitMode() const;
    bool FullScreen() const { return FFullScreen; }
    void SetFullScreen(bool on) { FFullScreen = on; }
    // Shows the current picture anew now and once more when the picture area
    // next changes size (the window's new size comes later than the call).
    void ReloadForNewArea();
    // Called after every picture load, failed ones included.
    std::function<void()> OnPictureShown;
    // Turns a decoded picture as the current one shows: by its orientation
    // and remembered rotation, the way the mode it was shown in does.
    void TurnAsShown(TGdipImage& image) const;

    // Shows Folder + Name. With an empty Folder, Name is a full path and the
    // current file names stay as they are (a reload).
    void ShowPicture(const QString& folder, const QString& name);
    void LayoutPaintBox(int w, int h);
    // Makes the display bitmap from Source resampled to the paint box,
    // at device pixels unless Source has the box's own size.
    void ShowResampled(const TBitmap& source);
    // Runs Transform on the work bitmap (full size) or on the display bitmap,
    // times it into status panel 0 and refreshes the view.
    void ApplyToPicture(TEffectTransform transform, const TEffectParams* data, bool useWorkBitmap);
    // Records an added clockwise rotation of Delta degrees for Path.
    void UpdateRotateMark(const QString& path, int delta);
    void LoadFullPicture(const QString& path, TBitmap& bitmap);
    void ShowPicStatus(int w, int h, bool withFileInfo);
    void ClearPicStatus();

    // A member of an archive is being extracted to be shown.
    bool ExtractionPending() const;

    // Event handlers. Selecting a member of an archive that is not extracted
    // yet starts its extraction on a worker and shows it once it is there;
    // the next selection stops it.
    void ThumbViewSelectItem(int item, bool selected);
    void ThumbViewGetExifInfo(bool hasExifInfo, const QString& equipMake, const QString& equipModel,
                              const QString& exposureTime, const QString& focalLength, const QString& dtOrigin,
                              int orientation);
    void PaintBox1MouseDown(QMouseEvent* event);
    void PaintBox1MouseMove(QMouseEvent* event);
    void PaintBox1MouseUp(QMouseEvent* event);
    bool ScrollBox1MouseWheel(QWheelEvent* event);
    void ScrollBox1Resize();
    // The window moved to another screen: a picture shown scaled is made
    // anew when that screen has another device pixel ratio.
    void ScreenChanged();
    void actFitViewExecute();

    // Texts of the status bar.
    static QString FileSizeText(const QString& path);
    static QString ModifyTimeText(const QString& path);
    // The file's extension (with its dot) is shown straight at the box size
    // in quick mode (a RAW file by its embedded preview).
    static bool IsQuickType(const QString& path);
    // In normal mode the file is decoded by the imaging layer rather than the picture classes.
    static bool IsGdipType(const QString& path);
    // The paint box's size for a picture of W x H in a picture area of
    // ClientW x ClientH: fitted into it in fit mode, else as it is.
    static QSize LaidOutSize(int w, int h, int clientW, int clientH, bool fit);
    // The device pixels of a paint box of Box on a screen of device pixel
    // ratio Ratio (at least 1 x 1): the size a picture shown scaled is
    // decoded and resampled at. The box itself at ratio 1.
    static QSize DeviceSize(const QSize& box, double ratio);
    // The logical size of a bitmap of Pixels painted at Ratio.
    static QSize LogicalSize(const QSize& pixels, double ratio);
    // The device pixel ratio of the screen the picture area is on.
    double DeviceRatio() const;
    // The degrees an EXIF orientation (1..8, 0 unknown) adds to the
    // remembered rotation in normal mode.
    static int NormalDegrees(int orientation);
    // Forgets the pictures decoded ahead (another folder is listed).
    void DropPreloads();
    // Pictures next to the shown one are being decoded ahead.
    bool PreloadBusy() const;

    // The marker file of Path that exists (~90, ~180, ~270 in that order; a
    // regular file, never a link), its angle, or 0.
    static int RotationMark(const QString& path, QString* markerPath = nullptr);

private:
    // The extracted file of a member of an archive when it is there, else
    // the path unchanged: the UI thread never extracts.
    QString RealFile(const QString& path) const;
    void ShowSelected(int item);
    void ExtractionDone(const QString& path);
    // Clears the picture area and shows Text in it instead of a picture.
    void ShowNotice(const QString& text);
    QString ListedFolder() const;
    void QuickDisplayLoad(const QString& path);
    void NormalDisplayLoad(const QString& path);
    void GdipDisplayLoad(const QString& path);
    void PictureClassDisplayLoad(const QString& path);
    void RotationPath(TEffectTransform transform);
    // Decodes Path through the imaging layer; a failed decode is a load error.
    static TGdipImage OpenImage(const QString& path);
    // OpenImage, then the picture size with the resolution rule (not for PNG).
    TGdipImage OpenSized(const QString& path);
    void ApplyResolutionRule(const TGdipImage& image);
    void StopPlayback();
    void FillWithBoxColour(TBitmap& bitmap) const;
    // The size to make the display bitmap at for the laid-out paint box,
    // setting the ratio it is painted with: the device pixels for a picture
    // shown scaled, the box itself for one shown at its own size.
    QSize DisplaySize();
    // The view reads the orientation of a file of this name from the file
    // when the list has none for it.
    static bool OrientationFromFile(const QString& name);
    // Starts decoding the list's neighbours of the shown picture.
    void PreloadNeighbours();

    TfMain& W;
    std::unique_ptr<TZoom> FZoom;
    std::unique_ptr<TMemberExtractor> FExtractor;
    std::unique_ptr<TPicturePreloader> FPreloader;
    // The list index of the picture shown last, to read ahead in the
    // direction the person goes.
    int FLastShownItem = -1;
    bool FBackwards = false;
    bool FFullScreen = false;
    bool FReloadOnResize = false;
    // Loads under way (a load can run inside another's event processing).
    int FLoading = 0;
    struct TLoadingScope {
        int& Depth;
        explicit TLoadingScope(int& depth) : Depth(depth) { ++Depth; }
        ~TLoadingScope() { --Depth; }
    };
};
