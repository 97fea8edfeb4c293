/*
 * Builds the dock panel and fills it through two kinds of job, one reading metadata and one
 * counting the histogram. Each job takes a generation number, works on copies in the single worker
 * thread and posts its result back to the panel's thread, where it is shown unless a newer job of
 * its kind has been started. The panel is idle once both done numbers have caught up with their
 * generations. A picture given while the panel is hidden is only noted, and showing the panel asks
 * the owner for it again.
 */
#include "app/InfoPanel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "effects/Bitmap.h"
#include "support/VornTranslator.h"
#include "widgets/HistogramView.h"

namespace {

// The key of a row, kept for the filter and the tips.
constexpr int KeyRole = Qt::UserRole + 1;

} // namespace

TInfoPanel::TInfoPanel(QWidget* parent) : QDockWidget(parent)
{
    // QMainWindow's saveState and restoreState recognise a dock by its object name, so changing it
    // loses a saved position.
    setObjectName(QStringLiteral("InfoPanel"));
    setWindowTitle(TranslateText(QStringLiteral("Picture Information")));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    FHistogram = new THistogramView(body);
    FHistogram->setToolTip(
        TranslateText(QStringLiteral("Histogram of the shown picture: luminance (grey), red, green and blue")));
    FFilter = new QLineEdit(body);
    FFilter->setObjectName(QStringLiteral("edInfoFilter"));
    FFilter->setPlaceholderText(TranslateText(QStringLiteral("Filter")));
    FFilter->setClearButtonEnabled(true);
    FItems = new QTreeWidget(body);
    FItems->setObjectName(QStringLiteral("tvInfoItems"));
    FItems->setColumnCount(2);
    FItems->setHeaderLabels({TranslateText(QStringLiteral("Property")), TranslateText(QStringLiteral("Value"))});
    FItems->setRootIsDecorated(true);
    FItems->setUniformRowHeights(true);
    FItems->setAlternatingRowColors(true);
    FItems->setSelectionMode(QAbstractItemView::SingleSelection);
    FItems->header()->setStretchLastSection(true);
    FItems->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    FItems->setColumnWidth(0, 140);
    FItems->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(FHistogram);
    layout->addWidget(FFilter);
    layout->addWidget(FItems, 1);
    setWidget(body);

    auto* copy = new QAction(TranslateText(QStringLiteral("&Copy Value")), FItems);
    copy->setObjectName(QStringLiteral("actCopyInfoValue"));
    copy->setShortcut(QKeySequence::Copy);
    // Limits the shortcut to focus inside the tree, so Ctrl+C in the filter box still copies the
    // text selected there.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works because the action belongs to the tree; the context menu below shows the
    // same action.
    FItems->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] { CopyCurrentValue(); });
    connect(FItems, &QWidget::customContextMenuRequested, this, [this, copy](const QPoint& pos) {
        QTreeWidgetItem* item = FItems->itemAt(pos);
        if (!item)
            return;
        // CopyCurrentValue works on the current item, so the row under the mouse has to become
        // current before the menu opens.
        FItems->setCurrentItem(item);
        QMenu menu(FItems);
        menu.addAction(copy);
        menu.exec(FItems->viewport()->mapToGlobal(pos));
    });
    connect(FFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });

    // One worker: reading a RAW file for its items takes a while, and the
    // decoders of the picture view want the cores meanwhile.
    FWorker.setMaxThreadCount(1);
}

TInfoPanel::~TInfoPanel()
{
    // A running job still uses this object to post its result, so it must end before the members
    // go. Clearing first keeps the wait to the job already running.
    FWorker.clear();
    FWorker.waitForDone();
}

bool TInfoPanel::Idle() const
{
    return !FPending && FReadDone == FReadGeneration && FCountDone == FCountGeneration;
}

void TInfoPanel::ShowPicture(const QString& path, const TBitmap& display)
{
    FPath = path;
    if (!isVisible()) {
        // The bitmap is not kept, only the path and this flag; showEvent has the owner supply the
        // picture again.
        FPending = true;
        return;
    }
    FPending = false;
    // Work for pictures stepped past is not started at all.
    FWorker.clear();
    FItems->clear();
    // Counting is queued first: with one worker thread the histogram would otherwise wait for the
    // metadata read. Both calls raise their generation, so Idle does not wait for the jobs just
    // dropped.
    StartCounting(display);
    StartReading();
}

void TInfoPanel::UpdateHistogram(const TBitmap& display)
{
    if (!isVisible())
        return;
    // The queue is not cleared here, as it may still hold the metadata read of the current
    // picture, without which Idle would stay false.
    StartCounting(display);
}

void TInfoPanel::StartCounting(const TBitmap& display)
{
    // Raised before the empty check, so that a count still running for an earlier bitmap cannot
    // fill the cleared histogram later.
    const int generation = ++FCountGeneration;
    if (display.Empty()) {
        FHistogram->Clear();
        FCountDone = generation;
        return;
    }
    FWorker.start([this, generation, bitmap = display] {
        const THistogram histogram = THistogram::Of(bitmap);
        QMetaObject::invokeMethod(
            this,
            [this, generation, histogram] {
                // If job 4 ends after job 5 was started, 4 < 5 drops its result, and FCountDone
                // stays behind until job 5 reports. The generation needs no lock, because it is
                // read and raised on the panel's thread.
                if (generation < FCountGeneration)
                    return;
                FHistogram->SetHistogram(histogram);
                FCountDone = generation;
            },
            Qt::QueuedConnection);
    });
}

void TInfoPanel::StartReading()
{
    const int generation = ++FReadGeneration;
    // With no file there is nothing to queue; ShowPicture has already emptied the list.
    if (FPath.isEmpty()) {
        FReadDone = generation;
        return;
    }
    FWorker.start([this, generation, path = FPath] {
        TPictureMetadata metadata = ReadPictureMetadata(path);
        QMetaObject::invokeMethod(
            this,
            [this, generation, metadata = std::move(metadata)]() mutable {
                if (generation < FReadGeneration)
                    return;
                ShowMetadata(std::move(metadata));
                FReadDone = generation;
            },
            Qt::QueuedConnection);
    });
}

QString TInfoPanel::GroupTitle(TMetadataGroup group)
{
    switch (group) {
    case TMetadataGroup::Camera: return TranslateText(QStringLiteral("Camera"));
    case TMetadataGroup::Exposure: return TranslateText(QStringLiteral("Exposure"));
    case TMetadataGroup::Lens: return TranslateText(QStringLiteral("Lens"));
    case TMetadataGroup::Dates: return TranslateText(QStringLiteral("Dates"));
    case TMetadataGroup::Gps: return TranslateText(QStringLiteral("GPS"));
    case TMetadataGroup::Description: return TranslateText(QStringLiteral("Description"));
    case TMetadataGroup::File: return TranslateText(QStringLiteral("File"));
    case TMetadataGroup::Other: return TranslateText(QStringLiteral("Other"));
    case TMetadataGroup::MakerNotes: return TranslateText(QStringLiteral("Maker Notes"));
    }
    // Reached only by a value that none of the cases names.
    return QString();
}

// The labels of the panel's own rows are ours to translate; exiv2's come as
// exiv2 gives them.
QString TInfoPanel::EntryLabel(const TMetadataEntry& entry)
{
    const QString& key = entry.Key;
    if (key == QLatin1String("File.Name"))
        return TranslateText(QStringLiteral("File Name"));
    if (key == QLatin1String("File.Folder"))
        return TranslateText(QStringLiteral("Folder"));
    if (key == QLatin1String("File.Size"))
        return TranslateText(QStringLiteral("File Size"));
    if (key == QLatin1String("File.Modified"))
        return TranslateText(QStringLiteral("Modified"));
    if (key == QLatin1String("File.Format"))
        return TranslateText(QStringLiteral("Format"));
    if (key == QLatin1String("File.PictureSize"))
        return TranslateText(QStringLiteral("Picture Size"));
    if (key == QLatin1String("GPS.Position"))
        return TranslateText(QStringLiteral("Position (decimal degrees)"));
    return entry.Label;
}

void TInfoPanel::ShowMetadata(TPictureMetadata metadata)
{
    // Holds back repainting until the rows are built and filtered, so hidden rows do not flash up.
    FItems->setUpdatesEnabled(false);
    FItems->clear();
    for (const TMetadataSection& section : metadata.Sections) {
        auto* group = new QTreeWidgetItem(FItems, {GroupTitle(section.Group)});
        // Spanning has an effect only on an item already in a tree, which the constructor call
        // above sees to.
        group->setFirstColumnSpanned(true);
        QFont bold = group->font(0);
        bold.setBold(true);
        group->setFont(0, bold);
        for (const TMetadataEntry& entry : section.Entries) {
            auto* row = new QTreeWidgetItem(group, {EntryLabel(entry), entry.Value});
            row->setData(0, KeyRole, entry.Key);
            row->setToolTip(0, entry.Key);
            row->setToolTip(1, entry.Value);
        }
        group->setExpanded(true);
    }
    if (metadata.Sections.empty()) {
        auto* none = new QTreeWidgetItem(FItems, {TranslateText(QStringLiteral("No metadata"))});
        none->setFirstColumnSpanned(true);
        none->setDisabled(true);
    }
    // New rows start out visible, so a filter typed for the previous picture has to be applied
    // again.
    ApplyFilter();
    FItems->setUpdatesEnabled(true);
}

void TInfoPanel::ApplyFilter()
{
    const QString text = FFilter->text().trimmed();
    for (int g = 0; g < FItems->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = FItems->topLevelItem(g);
        // A match on the title keeps the whole group: "gps" shows each row under GPS, while other
        // groups keep just the rows whose label, value or key contains it. An empty filter matches
        // everything.
        const bool groupMatches = text.isEmpty() || group->text(0).contains(text, Qt::CaseInsensitive);
        int shown = 0;
        for (int r = 0; r < group->childCount(); ++r) {
            QTreeWidgetItem* row = group->child(r);
            const bool match = groupMatches || row->text(0).contains(text, Qt::CaseInsensitive) ||
                               row->text(1).contains(text, Qt::CaseInsensitive) ||
                               row->data(0, KeyRole).toString().contains(text, Qt::CaseInsensitive);
            row->setHidden(!match);
            shown += match ? 1 : 0;
        }
        // An item without children, such as the "No metadata" line, stays visible whatever the
        // filter says.
        group->setHidden(group->childCount() > 0 && shown == 0);
    }
}

void TInfoPanel::CopyCurrentValue()
{
    const QTreeWidgetItem* item = FItems->currentItem();
    if (!item)
        return;
    QString text;
    // Only rows have a parent. For a group, the rows hidden by the filter are left out of the
    // copied lines.
    if (item->parent()) {
        text = item->text(1);
    } else {
        QStringList lines;
        for (int r = 0; r < item->childCount(); ++r)
            if (!item->child(r)->isHidden())
                lines << item->child(r)->text(0) + QStringLiteral(": ") + item->child(r)->text(1);
        text = lines.join(QLatin1Char('\n'));
    }
    // An empty value, or a group with no visible rows, leaves the clipboard as it was.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TInfoPanel::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // FPending is not reset here; ShowPicture does that when the owner answers, and the panel
    // already counts as visible by then.
    if (FPending && OnWantPicture)
        OnWantPicture();
}

void TInfoPanel::closeEvent(QCloseEvent* event)
{
    QDockWidget::closeEvent(event);
    // Hiding the panel from code sends no close event, so OnClosed is not called for that.
    if (event->isAccepted() && OnClosed)
        OnClosed();
}
