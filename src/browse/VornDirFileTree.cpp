#include "browse/VornDirFileTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>

#include "archive/Zippers.h"
#include "browse/VornDirFileIcons.h"
#include "names/FileNamePart.h"
#include "names/MatchMask.h"
#include "shell/FileNames.h"
#include "support/VornTranslator.h"

namespace {

// Draws folder nodes in bold while the tree asks for it. Node texts are the
// names with their bytes kept (paths are built from them); bytes that are not
// text are drawn as replacement characters.
class TBoldDirDelegate : public QStyledItemDelegate {
public:
    explicit TBoldDirDelegate(TVornDirFileTree* tree)
        : QStyledItemDelegate(tree)
        , FTree(tree)
    {
    }

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        if (value.typeId() == QMetaType::QString)
            return DisplayFileName(value.toString());
        return QStyledItemDelegate::displayText(value, locale);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (FTree->BoldFontOfDir() && index.data(TVornDirFileTree::KindRole).toInt() == nkFolder)
            option->font.setBold(true);
    }

private:
    TVornDirFileTree* FTree;
};

QString FillPercentS(QString format, const QString& value)
{
    const int at = format.indexOf(QLatin1String("%s"));
    if (at >= 0)
        format.replace(at, 2, value);
    return format;
}

QString KindName(int kind)
{
    switch (kind) {
    case dkFloppy: return rsFloppyName;
    case dkRemovable: return rsRemoveName;
    case dkFixed: return rsFixedName;
    case dkRemote: return rsRemoteName;
    case dkCdrom: return rsCdromName;
    case dkRamDisk: return rsRamDiskName;
    default: return {};
    }
}

QString NotReadyMessage(int kind)
{
    switch (kind) {
    case dkFloppy: return rsNoFloppyTip;
    case dkRemovable: return rsNoRemoveTip;
    case dkRemote: return rsNoRemoteTip;
    case dkCdrom: return rsNoCdromTip;
    default: return {};
    }
}

bool IsFolderLike(int kind)
{
    return kind == nkFolder || kind >= nkArchive;
}

bool IsBelowOrSame(const QTreeWidgetItem* node, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* n = node; n; n = n->parent()) {
        if (n == ancestor)
            return true;
    }
    return false;
}

// Longest time one tick of the probe timer spends on answers, so that the
// window keeps answering input while thousands of folders are probed.
constexpr int kProbeSliceMs = 8;
constexpr int kProbeTickMs = 10;

} // namespace

TVornDirFileTree::TVornDirFileTree(QWidget* parent)
    : QTreeWidget(parent)
    , FRootName(rsRootName)
    , FVolumeSource(TVolumeSource::System())
    , FDirReader(std::make_unique<TDirTreeReader>())
{
    resize(160, 200);
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setItemDelegate(new TBoldDirDelegate(this));
    // Pictures dragged from the thumbnail list drop into folders.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    FImages = DefaultDirFileIcons(style());
    RebuildKindIcons();
    FSincePaint.start();
    FProbeTimer = new QTimer(this);
    FProbeTimer->setInterval(kProbeTickMs);
    connect(FProbeTimer, &QTimer::timeout, this, &TVornDirFileTree::ApplyProbeResults);

    connect(this, &QTreeWidget::itemExpanded, this, &TVornDirFileTree::NodeExpanding);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem*, int) { NodeClicked(); });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) { NodeDoubleClicked(); });
    connect(this, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { SelectionChanged(current); });
    // After the selection has moved and the view has laid the rows out.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        EnsureSelectedNameVisible();
        QMetaObject::invokeMethod(this, [this] { EnsureSelectedNameVisible(); }, Qt::QueuedConnection);
    });
}

TVornDirFileTree::~TVornDirFileTree()
{
    // Detach the owner's handlers before the nodes go, so that no event
    // reaches a half-destroyed tree.
    OnChange = nullptr;
    OnError = nullptr;
    OnUpdateNode = nullptr;
    OnContextPopup = nullptr;
    disconnect(this, nullptr, this, nullptr);
    // Workers still reading are left to finish on their own: they own what
    // they use, and a folder that hangs must not hold up the closing window.
    ForgetAllProbes();
}

// ---- properties -------------------------------------------------------------

void TVornDirFileTree::SetBoldFontOfDir(bool value)
{
    if (FBoldFontOfDir == value)
        return;
    FBoldFontOfDir = value;
    // Row heights follow the font: let the view measure again.
    doItemsLayout();
    viewport()->update();
}

void TVornDirFileTree::SetRootName(const QString& value)
{
    FRootName = value;
    if (FRoot)
        FRoot->setText(0, value);
}

void TVornDirFileTree::SetImages(const std::vector<QIcon>& images)
{
    FOwnImages = images.empty();
    FImages = FOwnImages ? DefaultDirFileIcons(style()) : images;
    RebuildKindIcons();
    QTreeWidgetItemIterator it(this);
    for (; *it; ++it)
        (*it)->setIcon(0, IconOf(NodeKind(*it)));
}

void TVornDirFileTree::SetUnZipDir(const QString& value)
{
    // An empty folder stays empty: a bare "/" would send extracted members to
    // the file system's root.
    QString dir = value;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    if (dir == FUnZipDir)
        return;
    FUnZipDir = dir;
    if (FZippers)
        FZippers->SetUnZipFolder(FUnZipDir);
}

void TVornDirFileTree::SetZipperPath(const QString& value)
{
    FZipperPath = value;
    FArchiveIcons.clear();
    if (FZippers)
        FZippers->SetPluginFolder(FZipperPath);
}

bool TVornDirFileTree::MultiSelect() const
{
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TVornDirFileTree::SetMultiSelect(bool value)
{
    setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TVornDirFileTree::SetZipperOrder(const QString& names)
{
    if (names.isEmpty())
        return;
    NeedZippers();
    FZipperOrder = names.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& name : FZipperOrder)
        name = name.trimmed();
    FZippers->SortByOrder(FZipperOrder);
    FArchiveIcons.clear();
}

// ---- nodes ------------------------------------------------------------------

int TVornDirFileTree::NodeKind(const QTreeWidgetItem* node)
{
    if (!node)
        return nkPlaceholder;
    const QVariant kind = node->data(0, KindRole);
    return kind.isValid() ? kind.toInt() : nkPlaceholder;
}

std::uint32_t TVornDirFileTree::NodeSerial(const QTreeWidgetItem* node)
{
    return node ? node->data(0, SerialRole).toUInt() : 0;
}

bool TVornDirFileTree::IsDriveNode(const QTreeWidgetItem* node) const
{
    return node && FRoot && node->parent() == FRoot;
}

QTreeWidgetItem* TVornDirFileTree::Selected() const
{
    // A mouse press makes a node current before the selection follows it,
    // and the change is reported in between: while it is, the node the
    // change names is the one the user chose.
    if (FChangingTo.isValid())
        return itemFromIndex(FChangingTo);
    QTreeWidgetItem* current = currentItem();
    if (current && current->isSelected())
        return current;
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TVornDirFileTree::RebuildKindIcons()
{
    FKindIcons.assign(FImages.begin(), FImages.end());
    // A folder shows the open-folder picture while selected.
    if (FKindIcons.size() > nkFolderOpen) {
        QIcon folder;
        const QPixmap closed = FImages[nkFolder].pixmap(QSize(16, 16));
        const QPixmap open = FImages[nkFolderOpen].pixmap(QSize(16, 16));
        folder.addPixmap(closed, QIcon::Normal);
        folder.addPixmap(open.isNull() ? closed : open, QIcon::Selected);
        FKindIcons[nkFolder] = folder;
    }
}

QIcon TVornDirFileTree::IconOf(int kind) const
{
    if (kind >= 0 && kind < static_cast<int>(FKindIcons.size()))
        return FKindIcons[kind];
    if (kind >= nkArchive) {
        const QIcon icon = ArchiveIcon(kind - nkArchive);
        if (!icon.isNull())
            return icon;
    }
    // An archive without an icon of its own looks like a file.
    if (kind >= nkArchive && static_cast<int>(FKindIcons.size()) > nkFile)
        return FKindIcons[nkFile];
    return {};
}

void TVornDirFileTree::SetNodeKind(QTreeWidgetItem* node, int kind) const
{
    node->setData(0, KindRole, kind);
    node->setIcon(0, IconOf(kind));
}

QTreeWidgetItem* TVornDirFileTree::NewNode(const QString& caption, int kind) const
{
    auto* node = new QTreeWidgetItem(QStringList(caption));
    SetNodeKind(node, kind);
    return node;
}

void TVornDirFileTree::AddPlaceholder(QTreeWidgetItem* node)
{
    auto* placeholder = new QTreeWidgetItem();
    placeholder->setData(0, KindRole, static_cast<int>(nkPlaceholder));
    node->insertChild(0, placeholder);
}

void TVornDirFileTree::ForgetNodesBelow(QTreeWidgetItem* node)
{
    const auto below = [node](const QTreeWidgetItem* item) {
        for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) {
            if (p == node)
                return true;
        }
        return false;
    };
    if (below(FCurrentNode))
        FCurrentNode = nullptr;
    if (below(FPreviousNode))
        FPreviousNode = nullptr;
    if (below(FKeyNavDrive))
        FKeyNavDrive = nullptr;
}

void TVornDirFileTree::DropChildren(QTreeWidgetItem* node)
{
    if (!node)
        return;
    ForgetProbesBelow(node);
    if (node->childCount() == 0)
        return;
    ++FGeneration;
    ForgetNodesBelow(node);
    const QList<QTreeWidgetItem*> children = node->takeChildren();
    qDeleteAll(children);
}

void TVornDirFileTree::SelectNode(QTreeWidgetItem* node)
{
    setCurrentItem(node);
    if (node) {
        // Opening the ancestors to show the node is not the user expanding them.
        ++FLoading;
        scrollToItem(node);
        --FLoading;
    }
}

void TVornDirFileTree::MakeCurrent(QTreeWidgetItem* node)
{
    FPreviousNode = FCurrentNode;
    FCurrentNode = node;
}

void TVornDirFileTree::KeepPainting(bool now)
{
    if (!now && FSincePaint.elapsed() < 30)
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FSincePaint.restart();
}

// ---- building ---------------------------------------------------------------

void TVornDirFileTree::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    // Built once the window is shown, not inside showing it: reading the
    // volumes may let events run, and the window is still walking its
    // children then.
    if (!FBuilt)
        QMetaObject::invokeMethod(this, [this] { Loaded(); }, Qt::QueuedConnection);
}

void TVornDirFileTree::Loaded()
{
    if (!FBuilt)
        InitTree(false);
}

void TVornDirFileTree::InitTree(bool useDefaultRootName)
{
    FBuilt = true;
    ++FGeneration;
    FCurrentNode = nullptr;
    FPreviousNode = nullptr;
    FRoot = nullptr;
    FKeyNavDrive = nullptr;
    ForgetAllProbes();
    clear();
    FRoot = NewNode(useDefaultRootName ? rsRootName : FRootName, nkRoot);
    addTopLevelItem(FRoot);
    LoadDrives(true);
}

QString TVornDirFileTree::DriveCaption(const QString& name, const QString& root) const
{
    QString shown = root;
    if (shown.size() > 1 && shown.endsWith(QLatin1Char('/')))
        shown.chop(1);
    return QStringLiteral("%1 (%2)").arg(name, shown);
}

std::vector<TVornDirFileTree::TDriveInfo> TVornDirFileTree::DriveInfos(
    const std::vector<TVolume>& volumes, bool skipFloppies)
{
    std::vector<TDriveInfo> infos(volumes.size());
    std::vector<TVolume> asked;
    std::vector<size_t> askedAt;
    for (size_t i = 0; i < volumes.size(); ++i) {
        infos[i].Name = KindName(volumes[i].Kind);
        infos[i].Image = infos[i].Name.isEmpty() ? -1 : volumes[i].Kind;
        // A floppy is not touched at start-up, so that no drive spins.
        if (infos[i].Name.isEmpty() || (volumes[i].Kind == dkFloppy && skipFloppies))
            continue;
        asked.push_back(volumes[i]);
        askedAt.push_back(i);
    }
    if (asked.empty())
        return infos;
    // Healthy volumes answer at once; only while one is slow does the window
    // get to paint (and other handlers to run) in the middle of the listing.
    QElapsedTimer waited;
    waited.start();
    ++FLoading;
    const std::vector<TVolumeDetails> details
        = QueryVolumeDetails(asked, FVolumeSource.ReadDetails, FVolumeTimeout, [this, &waited] {
              if (waited.elapsed() >= 50)
                  KeepPainting();
          });
    --FLoading;
    for (size_t j = 0; j < asked.size(); ++j) {
        TDriveInfo& info = infos[askedAt[j]];
        const TVolumeDetails& d = details[j];
        if (!d.Ready)
            continue;
        info.Serial = d.Serial == 0 ? 1 : d.Serial;
        if (!d.Label.isEmpty()) {
            info.Name = d.Label;
            info.KindNamed = false;
        }
        if (asked[j].Kind == dkRemote && !d.RemoteName.isEmpty()) {
            info.Name = d.RemoteName;
            info.KindNamed = false;
        }
    }
    return infos;
}

TVornDirFileTree::TDriveInfo TVornDirFileTree::GetDriveInfo(const TVolume& volume, bool skipFloppies)
{
    return DriveInfos({volume}, skipFloppies).front();
}

void TVornDirFileTree::EnsureSelectedNameVisible()
{
    QTreeWidgetItem* node = Selected();
    if (!node)
        return;
    const QRect row = visualItemRect(node);
    if (row.isEmpty())
        return;
    // The icon and the first letters of the name: what a person needs to
    // tell the node. The expand button left of it stays in view where it can.
    const int wanted = iconSize().width() + 4 + fontMetrics().horizontalAdvance(QStringLiteral("WWWW"));
    const int room = viewport()->width();
    if (row.left() >= 0 && row.left() + std::min(wanted, row.width()) <= room)
        return;
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() + row.left() - std::min(indentation(), std::max(0, room - wanted)));
}

void TVornDirFileTree::RenameKindNamedDrives()
{
    if (!FRoot)
        return;
    for (int i = 0; i < FRoot->childCount(); ++i) {
        QTreeWidgetItem* node = FRoot->child(i);
        const QString name = KindName(NodeKind(node));
        if (node->data(0, KindNamedRole).toBool() && !name.isEmpty())
            node->setText(0, DriveCaption(name, node->data(0, DriveRootRole).toString()));
    }
}

void TVornDirFileTree::LoadDrives(bool skipFloppies)
{
    if (!FRoot)
        return;
    DropChildren(FRoot);
    const std::vector<TVolume> volumes = FVolumeSource.Volumes();
    const quint64 generation = FGeneration;
    const std::vector<TDriveInfo> infos = DriveInfos(volumes, skipFloppies);
    if (generation != FGeneration || !FRoot)
        return; // the tree was rebuilt while the volumes answered
    ++FLoading;
    std::vector<QTreeWidgetItem*> probed;
    for (size_t i = 0; i < volumes.size(); ++i) {
        const TDriveInfo& info = infos[i];
        if (info.Name.isEmpty())
            continue;
        QTreeWidgetItem* node = NewNode(DriveCaption(info.Name, volumes[i].Root), info.Image);
        node->setData(0, SerialRole, static_cast<uint>(info.Serial));
        node->setData(0, DriveRootRole, volumes[i].Root);
        node->setData(0, KindNamedRole, info.KindNamed);
        FRoot->addChild(node);
        if (info.Serial != 0) {
            if (FQuickSearch)
                AddPlaceholder(node);
            else
                probed.push_back(node);
        }
    }
    collapseAll();
    expandItem(FRoot);
    --FLoading;
    ProbeNodes(FRoot, probed);
}

// ---- paths ------------------------------------------------------------------

QString TVornDirFileTree::GetNodePath(const QTreeWidgetItem* node) const
{
    QString path;
    for (const QTreeWidgetItem* n = node; n && n != FRoot; n = n->parent()) {
        const QTreeWidgetItem* parent = n->parent();
        const int kind = NodeKind(n);
        if (parent && parent == FRoot)
            path.prepend(n->data(0, DriveRootRole).toString());
        else if (parent && NodeKind(parent) >= nkArchive)
            path.prepend(QLatin1Char('|') + n->text(0) + (kind == nkFolder ? QStringLiteral("/") : QString()));
        else if (kind < nkFile)
            path.prepend(n->text(0) + QLatin1Char('/'));
        else
            path.prepend(n->text(0));
    }
    return path;
}

QString TVornDirFileTree::GetSelectedPath() const
{
    QTreeWidgetItem* node = Selected();
    return node ? GetNodePath(node) : QString();
}

QTreeWidgetItem* TVornDirFileTree::DriveNodeOf(const QString& path) const
{
    if (!FRoot)
        return nullptr;
    const QString folder = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    QTreeWidgetItem* best = nullptr;
    int bestLength = -1;
    // Mount points are case-sensitive; only when none matches exactly is case ignored.
    for (Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive}) {
        for (int i = 0; i < FRoot->childCount(); ++i) {
            QTreeWidgetItem* drive = FRoot->child(i);
            const QString root = drive->data(0, DriveRootRole).toString();
            if (!root.isEmpty() && folder.startsWith(root, cs) && root.size() > bestLength) {
                best = drive;
                bestLength = root.size();
            }
        }
        if (best)
            break;
    }
    return best;
}

QTreeWidgetItem* TVornDirFileTree::FindChild(QTreeWidgetItem* node, const QString& caption) const
{
    // Names on Linux may differ in case alone: an exact match wins.
    QTreeWidgetItem* loose = nullptr;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (IsPlaceholder(child))
            continue;
        if (child->text(0) == caption)
            return child;
        if (!loose && QString::compare(child->text(0), caption, Qt::CaseInsensitive) == 0)
            loose = child;
    }
    return loose;
}

void TVornDirFileTree::SelectPath(const QString& path)
{
    NeedZippers();
    Loaded();
    if (!path.startsWith(QLatin1Char('/')))
        return;
    QTreeWidgetItem* drive = DriveNodeOf(path);
    if (!drive)
        return;
    const QString root = drive->data(0, DriveRootRole).toString();
    SelectNode(drive);
    MakeCurrent(drive);
    DropChildren(drive);
    // A volume that is not ready sent the selection back; there is nothing to walk.
    if (!UpdateDrive(drive))
        return;
    QString rest = path.mid(qMin(root.size(), path.size()));
    QTreeWidgetItem* node = drive;
    while (!rest.isEmpty()) {
        int cut = -1;
        for (int i = 0; i < rest.size(); ++i) {
            if (rest[i] == QLatin1Char('/') || rest[i] == QLatin1Char('|')) {
                cut = i;
                break;
            }
        }
        const QString piece = cut < 0 ? rest : rest.left(cut);
        rest = cut < 0 ? QString() : rest.mid(cut + 1);
        if (piece.isEmpty())
            continue;
        QTreeWidgetItem* child = FindChild(node, piece);
        if (!child)
            break;
        if (NodeKind(child) != nkFile) {
            DropChildren(child);
            const quint64 generation = FGeneration;
            if (!RefreshNode(child))
                break; // the folder did not answer; the selection went back
            if (generation != FGeneration)
                break; // nodes went away while the level was read
        }
        SelectNode(child);
        MakeCurrent(child);
        node = child;
    }
}

void TVornDirFileTree::UpdateSelected()
{
    QTreeWidgetItem* node = Selected();
    if (!node)
        return;
    DropChildren(node);
    RefreshNode(node);
    EnsureSelectedNameVisible();
}

// ---- reading ----------------------------------------------------------------

bool TVornDirFileTree::RefreshNode(QTreeWidgetItem* node)
{
    const int kind = NodeKind(node);
    if (!node || kind == nkFile || kind == nkPlaceholder)
        return true;
    if (node == FRoot) {
        LoadDrives(false);
        return true;
    }
    if (IsDriveNode(node))
        return UpdateDrive(node);
    return LoadChildren(node);
}

bool TVornDirFileTree::UpdateDrive(QTreeWidgetItem* node)
{
    if (!IsDriveNode(node))
        return false;
    const QString root = node->data(0, DriveRootRole).toString();
    // The kind of what is mounted there now: the volume may be gone or another one.
    TVolume volume;
    volume.Root = root;
    bool listed = false;
    for (const TVolume& v : FVolumeSource.Volumes()) {
        if (v.Root == root) {
            volume = v;
            listed = true;
            break;
        }
    }
    const int shownKind = NodeKind(node);
    TDriveInfo info;
    if (!listed && (shownKind == dkFloppy || shownKind == dkRemovable || shownKind == dkCdrom)) {
        // An ejected medium leaves the mount table: the drive is still there,
        // only not ready.
        volume.Kind = shownKind;
        info.Name = KindName(shownKind);
        info.Image = shownKind;
    } else {
        const quint64 generation = FGeneration;
        info = GetDriveInfo(volume, false);
        if (generation != FGeneration)
            return false; // the node went away while the volume answered
    }
    QString message;
    bool failed = false;
    if (info.Name.isEmpty()) {
        message = FillPercentS(rsDriveNotFind, root);
        failed = true;
    } else if (info.Serial == 0) {
        message = NotReadyMessage(volume.Kind);
        failed = true;
    }
    if (!failed) {
        if (info.Serial != NodeSerial(node)) {
            node->setData(0, SerialRole, static_cast<uint>(info.Serial));
            node->setText(0, DriveCaption(info.Name, root));
            node->setData(0, KindNamedRole, info.KindNamed);
            SetNodeKind(node, info.Image);
            DropChildren(node);
        }
        return LoadChildren(node);
    }
    // A volume that is not ready keeps no children and no expand button.
    DropChildren(node);
    node->setData(0, SerialRole, 0u);
    // With no earlier node to go back to, the selection goes to the root
    // rather than staying on a volume that cannot be read.
    QTreeWidgetItem* back = FPreviousNode && FPreviousNode != node ? FPreviousNode : FRoot;
    SelectNode(back);
    if (!message.isEmpty()) {
        FCurrentNode = back;
        ReportError(message);
    }
    return false;
}

void TVornDirFileTree::ReportError(const QString& message)
{
    QString sErr = message;
    bool bHandled = false;
    if (OnError)
        OnError(this, sErr, bHandled);
    if (bHandled)
        return;
    // The default error display: a message box that does not stop the caller.
    auto* box = new QMessageBox(
        QMessageBox::Critical, TranslateText(QStringLiteral("Error")), sErr, QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

TDirLevelFilter TVornDirFileTree::LevelFilter() const
{
    TDirLevelFilter filter;
    filter.Options = FOptions;
    filter.Masks = &FMasks;
    if (FZippers && FZippers->Count() > 0) {
        // The masks travel with the filter: levels are read on workers that
        // may outlive the registry.
        QStringList masks;
        for (int i = 0; i < FZippers->Count(); ++i)
            masks << FZippers->GetMask(i);
        filter.FindArchiveType = [masks](const QString& name) {
            const QString fileName = FileNamePart(name);
            for (int i = 0; i < masks.size(); ++i) {
                if (!masks[i].isEmpty() && MatchMask(fileName, masks[i], true))
                    return i;
            }
            return -1;
        };
    }
    return filter;
}

QTreeWidgetItem* TVornDirFileTree::ArchiveAncestor(const QTreeWidgetItem* node) const
{
    for (QTreeWidgetItem* p = node ? node->parent() : nullptr; p && p != FRoot; p = p->parent()) {
        if (NodeKind(p) >= nkArchive)
            return p;
    }
    return nullptr;
}

bool TVornDirFileTree::FillChildren(QTreeWidgetItem* node)
{
    const int kind = NodeKind(node);
    if (!node || kind <= nkRoot || kind == nkFile)
        return true;
    // The node is read now: an answer of its probe no longer counts.
    FAwaitingProbe.remove(node);
    if (OnUpdateNode)
        OnUpdateNode(this);
    const QString path = GetNodePath(node);
    TDirLevel level;
    if (kind >= nkArchive || ArchiveAncestor(node)) {
        level = EnumArchive(node, kind >= nkArchive ? node : ArchiveAncestor(node), false, path);
    } else {
        const quint64 generation = FGeneration;
        ++FLoading;
        const TDirTreeReader::TLevelResult result
            = FDirReader->ReadLevel(path, LevelFilter(), [this] { KeepPainting(); }, level);
        --FLoading;
        if (result == TDirTreeReader::lrTimedOut)
            return false;
        if (generation != FGeneration)
            return true; // nodes went away while the folder answered: the node may be one of them
    }
    QList<QTreeWidgetItem*> children;
    children.reserve(level.Folders.size() + static_cast<int>(level.Files.size()));
    for (const QString& name : level.Folders) {
        children << NewNode(name, nkFolder);
        FKinds.push_back(nkFolder);
    }
    for (const auto& file : level.Files) {
        children << NewNode(file.first, file.second);
        FKinds.push_back(file.second);
    }
    if (!children.isEmpty()) {
        const bool updates = updatesEnabled();
        setUpdatesEnabled(false);
        node->addChildren(children);
        setUpdatesEnabled(updates);
    }
    return true;
}

void TVornDirFileTree::ProbeNode(QTreeWidgetItem* node)
{
    if (node)
        ProbeNodes(node->parent(), {node});
}

void TVornDirFileTree::ProbeNodes(QTreeWidgetItem* parent, const std::vector<QTreeWidgetItem*>& nodes)
{
    QStringList paths;
    std::vector<QTreeWidgetItem*> targets;
    ++FLoading;
    for (QTreeWidgetItem* node : nodes) {
        const int kind = NodeKind(node);
        if (kind >= nkArchive || ArchiveAncestor(node)) {
            EnumArchive(node, kind >= nkArchive ? node : ArchiveAncestor(node), true, GetNodePath(node));
        } else {
            paths << GetNodePath(node);
            targets.push_back(node);
        }
        if (node->isExpanded())
            collapseItem(node);
    }
    --FLoading;
    if (targets.empty())
        return;
    const int job = FDirReader->StartProbes(paths, LevelFilter());
    for (QTreeWidgetItem* node : targets)
        FAwaitingProbe.insert(node, job);
    FProbeJobs[job] = TProbeTargets {parent, std::move(targets)};
    if (!FProbeTimer->isActive())
        FProbeTimer->start();
}

void TVornDirFileTree::ApplyProbeResults()
{
    QElapsedTimer spent;
    spent.start();
    ++FLoading;
    for (;;) {
        const std::vector<TDirTreeReader::TProbeResult> results = FDirReader->TakeProbeResults(256);
        for (const TDirTreeReader::TProbeResult& r : results) {
            const auto job = FProbeJobs.find(r.Job);
            if (job == FProbeJobs.end() || r.Index < 0 || r.Index >= static_cast<int>(job->second.Nodes.size()))
                continue;
            QTreeWidgetItem* node = job->second.Nodes[static_cast<size_t>(r.Index)];
            const auto awaiting = FAwaitingProbe.find(node);
            if (awaiting == FAwaitingProbe.end() || awaiting.value() != r.Job)
                continue; // the node was read, or went away, meanwhile
            FAwaitingProbe.erase(awaiting);
            // A folder that did not answer keeps an expand button: opening it
            // tells the user why it cannot be read.
            if (r.Answer != TDirTreeReader::paEmpty && node->childCount() == 0)
                AddPlaceholder(node);
        }
        if (results.empty() || spent.elapsed() >= kProbeSliceMs)
            break;
    }
    --FLoading;
    for (auto it = FProbeJobs.begin(); it != FProbeJobs.end();) {
        if (FDirReader->ProbeJobPending(it->first)) {
            ++it;
            continue;
        }
        for (QTreeWidgetItem* node : it->second.Nodes) {
            const auto awaiting = FAwaitingProbe.find(node);
            if (awaiting != FAwaitingProbe.end() && awaiting.value() == it->first)
                FAwaitingProbe.erase(awaiting);
        }
        it = FProbeJobs.erase(it);
    }
    if (FProbeJobs.empty())
        FProbeTimer->stop();
}

void TVornDirFileTree::ForgetProbesBelow(QTreeWidgetItem* node)
{
    if (FProbeJobs.empty())
        return;
    FAwaitingProbe.remove(node);
    // Jobs for the children of a node whose children go.
    for (auto it = FProbeJobs.begin(); it != FProbeJobs.end();) {
        if (IsBelowOrSame(it->second.Parent, node)) {
            FDirReader->CancelProbes(it->first);
            for (QTreeWidgetItem* target : it->second.Nodes) {
                const auto awaiting = FAwaitingProbe.find(target);
                if (awaiting != FAwaitingProbe.end() && awaiting.value() == it->first)
                    FAwaitingProbe.erase(awaiting);
            }
            it = FProbeJobs.erase(it);
        } else {
            ++it;
        }
    }
    // Nodes further down that other jobs still wait for.
    if (FAwaitingProbe.isEmpty())
        return;
    std::vector<QTreeWidgetItem*> stack {node};
    while (!stack.empty()) {
        QTreeWidgetItem* n = stack.back();
        stack.pop_back();
        for (int i = 0; i < n->childCount(); ++i) {
            QTreeWidgetItem* child = n->child(i);
            FAwaitingProbe.remove(child);
            if (child->childCount() > 0)
                stack.push_back(child);
        }
    }
    if (FProbeJobs.empty())
        FProbeTimer->stop();
}

void TVornDirFileTree::ForgetAllProbes()
{
    FDirReader->CancelAllProbes();
    FProbeJobs.clear();
    FAwaitingProbe.clear();
    if (FProbeTimer)
        FProbeTimer->stop();
}

void TVornDirFileTree::FolderNotReady(QTreeWidgetItem* node)
{
    const QString path = GetNodePath(node);
    DropChildren(node);
    if (node->isExpanded()) {
        ++FLoading;
        collapseItem(node);
        --FLoading;
    }
    // A volume whose root does not answer reads as not ready, so that
    // clicking it reads it again.
    if (IsDriveNode(node))
        node->setData(0, SerialRole, 0u);
    QTreeWidgetItem* back = nullptr;
    for (QTreeWidgetItem* candidate : {FCurrentNode, FPreviousNode, node->parent()}) {
        if (candidate && !IsBelowOrSame(candidate, node)) {
            back = candidate;
            break;
        }
    }
    if (!back)
        back = FRoot;
    SelectNode(back);
    FCurrentNode = back;
    // The text of the kind of volume the folder lies on. A fixed disk or a
    // RAM disk reports errors rather than hang: what hangs there is a mount
    // or a link to one, which the network text describes.
    const QTreeWidgetItem* drive = DriveNodeOf(path);
    QString message = NotReadyMessage(drive ? NodeKind(drive) : dkRemote);
    if (message.isEmpty())
        message = NotReadyMessage(dkRemote);
    ReportError(message);
}

bool TVornDirFileTree::LoadChildren(QTreeWidgetItem* node)
{
    if (!node)
        return true;
    if (node->childCount() > 0) {
        if (!IsPlaceholder(node->child(0)))
            return true; // already read
        DropChildren(node);
    }
    const quint64 generation = FGeneration;
    FKinds.clear();
    if (!FillChildren(node)) {
        FKinds.clear();
        if (generation == FGeneration)
            FolderNotReady(node);
        return false;
    }
    if (generation != FGeneration) {
        FKinds.clear();
        return true; // nodes went away while the folder answered
    }
    ++FLoading;
    expandItem(node);
    --FLoading;
    if (node->childCount() > 0)
        KeepPainting(true);
    if (generation != FGeneration) {
        FKinds.clear();
        return true; // nodes went away while the window painted
    }
    const std::vector<int> kinds = FKinds;
    FKinds.clear();
    const bool findZip = FOptions.testFlag(vdfFindZip);
    std::vector<QTreeWidgetItem*> probed;
    ++FLoading;
    for (int i = 0; i < static_cast<int>(kinds.size()) && i < node->childCount(); ++i) {
        if (IsFolderLike(kinds[i])) {
            QTreeWidgetItem* child = node->child(i);
            if (FQuickSearch)
                AddPlaceholder(child);
            else
                probed.push_back(child);
        } else if (!findZip) {
            break;
        }
    }
    --FLoading;
    ProbeNodes(node, probed);
    return true;
}
