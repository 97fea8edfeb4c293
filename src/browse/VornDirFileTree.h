// TVornDirFileTree: the folder tree. Its root stands for the computer, its
// first level lists the mounted volumes with kind, label and mount point, and
// deeper levels list folders (and on request matching files), read lazily
// when a node is opened. Owns its nodes, icon list, file-type masks and its
// folder reader. Lives on the UI thread; volume details, levels and the
// probes for expand buttons are read on worker threads with a time limit, so
// a dead network mount never freezes it: a level that does not answer in time
// shows the not-ready text, and probes answer in the background.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeWidget>

#include "browse/DirLevel.h"
#include "browse/DirTreeReader.h"
#include "browse/FileTypeMasks.h"
#include "browse/VornDirFileTexts.h"
#include "shell/VolumeSource.h"

class QMenu;
class QTimer;
class TZippers;

class TVornDirFileTree : public QTreeWidget {
    Q_OBJECT
public:
    // Data roles of a node.
    enum {
        SerialRole = Qt::UserRole, // a volume node's serial, 0 when not read or not ready
        KindRole = Qt::UserRole + 1, // the node's kind = image index
        DriveRootRole = Qt::UserRole + 2, // a volume node's mount point with "/"
        KindNamedRole = Qt::UserRole + 3, // a volume node named after its kind (no label)
    };

    explicit TVornDirFileTree(QWidget* parent = nullptr);
    ~TVornDirFileTree() override;

    // Events. The owner may clear and restore them at any time.
    std::function<void(TVornDirFileTree* sender, QTreeWidgetItem* node)> OnChange; // selection changed
    std::function<void(QObject* sender, QString& sErr, bool& bHandled)> OnError;
    std::function<void(QObject* sender)> OnUpdateNode; // children of a node are about to be read
    std::function<void(QObject* sender, const QPoint& mousePos, bool& handled)> OnContextPopup;
    // Pictures dragged from a thumbnail list were dropped on a folder (a
    // real one, not an archive level): moved, or copied with Ctrl held (or,
    // without Shift, when the folder is on another file system).
    std::function<void(const QString& folder, bool move)> OnDropPictures;
    QMenu* PopupMenu = nullptr; // the owner's context menu, not owned

    // Properties.
    bool QuickSearch() const { return FQuickSearch; }
    void SetQuickSearch(bool value) { FQuickSearch = value; }
    bool BoldFontOfDir() const { return FBoldFontOfDir; }
    void SetBoldFontOfDir(bool value);
    QString RootName() const { return FRootName; }
    void SetRootName(const QString& value);
    // Empty while the tree's own icons are in use; assigning an empty list
    // switches back to them.
    std::vector<QIcon> Images() const { return FOwnImages ? std::vector<QIcon>() : FImages; }
    void SetImages(const std::vector<QIcon>& images);
    QChar FileTpDelimiter() const { return FFileTpDelimiter; }
    void SetFileTpDelimiter(QChar value) { FFileTpDelimiter = value; }
    QString FileTypes() const { return FMasks.Text(); }
    void SetFileTypes(const QString& value) { FMasks.SetText(value, FFileTpDelimiter); }
    const TFileTypeMasks& FileTypeMasks() const { return FMasks; }
    TVornDirFileOptions Options() const { return FOptions; }
    void SetOptions(TVornDirFileOptions value) { FOptions = value; }
    QString UnZipDir() const { return FUnZipDir; }
    void SetUnZipDir(const QString& value);
    QString ZipperPath() const { return FZipperPath; }
    void SetZipperPath(const QString& value);
    QStringList ZipperOrder() const { return FZipperOrder; }
    bool RightClickSelect() const { return FRightClickSelect; }
    void SetRightClickSelect(bool value) { FRightClickSelect = value; }
    bool MultiSelect() const;
    void SetMultiSelect(bool value);
    // Longest wait for volume details, in milliseconds.
    int VolumeTimeout() const { return FVolumeTimeout; }
    void SetVolumeTimeout(int ms) { FVolumeTimeout = ms; }
    // Where volumes come from; the running system unless replaced.
    void SetVolumeSource(const TVolumeSource& source) { FVolumeSource = source; }
    // Longest wait for one folder (a level or a probe), in milliseconds.
    int FolderTimeout() const { return FDirReader->Timeout(); }
    void SetFolderTimeout(int ms) { FDirReader->SetTimeout(ms); }
    // How folders are read; the running system unless replaced.
    void SetDirReader(const TDirReader& reader) { FDirReader->SetReader(reader); }
    // True while probes for expand buttons are still out.
    bool ProbesPending() const { return !FProbeJobs.empty(); }

    // Operations.
    void Loaded(); // builds the tree once, as after loading from a form
    void InitTree(bool useDefaultRootName);
    void LoadDrives(bool skipFloppies);
    struct TDriveInfo {
        QString Name; // display name: kind name, label or remote name; empty for an unknown kind
        int Image = -1;
        std::uint32_t Serial = 0; // 0: not read or not ready
        bool KindNamed = true; // Name is the kind's name, not a label or remote name
    };
    TDriveInfo GetDriveInfo(const TVolume& volume, bool skipFloppies);
    QString GetNodePath(const QTreeWidgetItem* node) const;
    QString GetSelectedPath() const;
    void SelectPath(const QString& path);
    void UpdateSelected();
    // Scrolls the tree sideways, where needed, so that the selected node's
    // icon and the start of its name are in view (done on every change of
    // the selection; the owner calls it again after restoring a scroll
    // position of its own).
    void EnsureSelectedNameVisible();
    // Names the volumes that show their kind (no label) with the kind names
    // as they are now, after the texts were translated.
    void RenameKindNamedDrives();
    // False when the node could not be read in time or its volume is gone
    // or not ready (the selection went back).
    bool RefreshNode(QTreeWidgetItem* node);
    bool UpdateDrive(QTreeWidgetItem* node);
    bool LoadChildren(QTreeWidgetItem* node);
    // False when the folder did not answer in time (no children added).
    bool FillChildren(QTreeWidgetItem* node);
    // Gives the node an expand button when it has content; the answer comes
    // in the background (see ProbesPending).
    void ProbeNode(QTreeWidgetItem* node);
    void SetZipperOrder(const QString& names);
    void NeedZippers();
    // The archive plug-in registry; null until first needed.
    TZippers* Zippers() const { return FZippers.get(); }

    QTreeWidgetItem* RootNode() const { return FRoot; }
    QTreeWidgetItem* Selected() const;
    QTreeWidgetItem* CurrentNode() const { return FCurrentNode; }
    QTreeWidgetItem* PreviousNode() const { return FPreviousNode; }
    static int NodeKind(const QTreeWidgetItem* node);
    static std::uint32_t NodeSerial(const QTreeWidgetItem* node);
    bool IsDriveNode(const QTreeWidgetItem* node) const;
    bool IsPlaceholder(const QTreeWidgetItem* node) const { return NodeKind(node) == nkPlaceholder; }
    // Kinds of the children added by the last FillChildren, in child order.
    const std::vector<int>& LastKinds() const { return FKinds; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The folder a picture drag at Pos would drop into, empty when none;
    // Move tells what the drop would do with these modifiers.
    QString PictureDropFolder(const QDropEvent* event, bool& move) const;
    void NodeExpanding(QTreeWidgetItem* node);
    void NodeClicked();
    void NodeDoubleClicked();
    void SelectionChanged(QTreeWidgetItem* current);

    QTreeWidgetItem* NewNode(const QString& caption, int kind) const;
    void SetNodeKind(QTreeWidgetItem* node, int kind) const;
    QIcon IconOf(int kind) const;
    void RebuildKindIcons();
    void AddPlaceholder(QTreeWidgetItem* node);
    void DropChildren(QTreeWidgetItem* node);
    void ForgetNodesBelow(QTreeWidgetItem* node);
    void SelectNode(QTreeWidgetItem* node);
    void MakeCurrent(QTreeWidgetItem* node);
    QTreeWidgetItem* DriveNodeOf(const QString& path) const;
    QTreeWidgetItem* FindChild(QTreeWidgetItem* node, const QString& caption) const;
    QString DriveCaption(const QString& name, const QString& root) const;
    std::vector<TDriveInfo> DriveInfos(const std::vector<TVolume>& volumes, bool skipFloppies);
    QTreeWidgetItem* ArchiveAncestor(const QTreeWidgetItem* node) const;
    // The members of an archive level (when probing: a placeholder when there is one).
    TDirLevel EnumArchive(QTreeWidgetItem* node, QTreeWidgetItem* archive, bool probe, const QString& path);
    QIcon ArchiveIcon(int k) const;
    TDirLevelFilter LevelFilter() const;
    void ReportError(const QString& message);
    // A folder that did not answer in time: no children, the selection goes
    // back, and the not-ready text of its volume's kind is reported.
    void FolderNotReady(QTreeWidgetItem* node);
    void ProbeNodes(QTreeWidgetItem* parent, const std::vector<QTreeWidgetItem*>& nodes);
    void ApplyProbeResults();
    void ForgetProbesBelow(QTreeWidgetItem* node);
    void ForgetAllProbes();
    // Lets the window paint (no user input) when the last chance is a while ago.
    void KeepPainting(bool now = false);

    QTreeWidgetItem* FRoot = nullptr;
    QTreeWidgetItem* FCurrentNode = nullptr;
    // The node a selection change names, while the owner hears of it (a
    // persistent index: a node dropped meanwhile is not named any more).
    QPersistentModelIndex FChangingTo;
    QTreeWidgetItem* FPreviousNode = nullptr;
    bool FKeyNavPending = false;
    bool FDblClickSeen = false;
    QTreeWidgetItem* FKeyNavDrive = nullptr; // a drive reached by Up/Down, read after the key
    int FLoading = 0;
    // Counts removals of nodes: a loop that let events run checks it to learn
    // whether the nodes it holds may be gone.
    quint64 FGeneration = 0;
    bool FBuilt = false;

    bool FQuickSearch = false;
    bool FBoldFontOfDir = false;
    bool FRightClickSelect = true;
    QString FRootName;
    std::vector<QIcon> FImages;
    bool FOwnImages = true;
    std::vector<QIcon> FKindIcons;
    QChar FFileTpDelimiter = QLatin1Char('|');
    TFileTypeMasks FMasks;
    TVornDirFileOptions FOptions = vdfFindFile | vdfFindHidden;
    QString FUnZipDir;
    QString FZipperPath;
    QStringList FZipperOrder;
    std::unique_ptr<TZippers> FZippers;
    mutable std::vector<QIcon> FArchiveIcons; // icon of registry entry k, made when first shown
    int FVolumeTimeout = 1000;
    TVolumeSource FVolumeSource;
    std::vector<int> FKinds;
    QElapsedTimer FSincePaint;
    std::unique_ptr<TDirTreeReader> FDirReader;
    // Probe jobs out: the nodes each job's paths belong to, in order.
    struct TProbeTargets {
        QTreeWidgetItem* Parent = nullptr;
        std::vector<QTreeWidgetItem*> Nodes;
    };
    std::map<int, TProbeTargets> FProbeJobs;
    // Nodes whose probe answer is still wanted, with their job.
    QHash<QTreeWidgetItem*, int> FAwaitingProbe;
    QTimer* FProbeTimer = nullptr;
};
