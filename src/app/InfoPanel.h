// TInfoPanel: the "Picture Information" panel docked beside the picture. At
// its top a histogram of the shown picture (luminance, red, green, blue),
// then a filter box and every metadata item of the shown file in groups
// (PictureMetadata.h), whose values can be copied (context menu, Ctrl+C).
// It takes plain values — the file's path and the display bitmap — and reads
// the metadata and counts the histogram on a worker thread of its own (one
// at a time; work not yet started is dropped when another picture comes). A
// result shows when it is there, unless another picture has been given
// since. Nothing is read while the panel is hidden. Owned by the main
// window; UI thread (the worker only touches copies).
#pragma once

#include <functional>

#include <QDockWidget>
#include <QThreadPool>

#include "effects/Histogram.h"
#include "imaging/PictureMetadata.h"

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TBitmap;
class THistogramView;

class TInfoPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit TInfoPanel(QWidget* parent = nullptr);
    ~TInfoPanel() override;

    // The picture now shown: its file (empty for none) and display bitmap.
    void ShowPicture(const QString& path, const TBitmap& display);
    // The display bitmap changed (an effect ran): the histogram is counted anew.
    void UpdateHistogram(const TBitmap& display);
    // The file whose items show or are being read.
    QString Path() const { return FPath; }
    // True once the last picture given has its items and histogram shown.
    bool Idle() const;

    THistogramView* Histogram() const { return FHistogram; }
    QLineEdit* FilterEdit() const { return FFilter; }
    QTreeWidget* Items() const { return FItems; }
    // Copies the value of the current row (a group's rows as "label: value"
    // lines) to the clipboard.
    void CopyCurrentValue();

    // Called when the user closes the panel with its own button.
    std::function<void()> OnClosed;
    // Called when the panel shows after pictures came while it was hidden:
    // the owner gives the one shown now.
    std::function<void()> OnWantPicture;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartReading();
    void StartCounting(const TBitmap& display);
    void ShowMetadata(TPictureMetadata metadata);
    void ApplyFilter();
    static QString GroupTitle(TMetadataGroup group);
    static QString EntryLabel(const TMetadataEntry& entry);

    THistogramView* FHistogram = nullptr;
    QLineEdit* FFilter = nullptr;
    QTreeWidget* FItems = nullptr;
    QThreadPool FWorker;
    QString FPath;
    // Raised for every picture (and every new display bitmap); a result of
    // an older one is dropped.
    int FReadGeneration = 0;
    int FCountGeneration = 0;
    int FReadDone = 0;
    int FCountDone = 0;
    // A picture came while the panel was hidden: it is asked for when the
    // panel shows.
    bool FPending = false;
};
