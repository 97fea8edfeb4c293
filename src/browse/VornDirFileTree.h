// TVornDirFileTree: the folder tree. Its root stands for the computer, its
// first level lists the mounted volumes with kind, label and mount point, and
// deeper levels list folders (and on request matching files), read lazily
// when a node is opened. Owns its nodes, icon list and file-type masks.
// Lives on the UI thread; volume details are read on short-lived worker
// threads with a time limit, so a dead network mount never freezes it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QElapsedTimer>
#include <QIcon>
#include <QStringList>
#include <QTreeWidget>

#include "browse/DirLevel.h"
#include "browse/FileTypeMasks.h"
#include "browse/VornDirFileTexts.h"
#include "shell/VolumeSource.h"

class QMenu;
class TZippers;

class TVornDirFileTree : public QTreeWidget {
    Q_OBJECT
public:
    // Data roles of a node.
    enum {
        SerialRole = Qt::UserRole, // a volume node's serial, 0 when not read or not ready
        KindRole = Qt::UserRole + 1, // the node's kind = image index
        DriveRootRole = Qt::UserRole + 2, // a volume node's mount point with "/"
    };

    explicit TVornDirFileTree(QWidget* parent = nullptr);
    ~TVornDirFileTree() override;

    // Events. The owner may clear and restore them at any time.
    std::function<void(TVornDirFileTree* sender, QTreeWidgetItem* node)> OnChange; // selection changed
    std::function<void(QObject* sender, QString& sErr, bool& bHandled)> OnError;
    std::function<void(QObject* sender)> OnUpdateNode; // children of a node are about to be read
    std::function<void(QObject* sender, const QPoint& mousePos, bool& handled)> OnContextPopup;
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

    // Operations.
    void Loaded(); // builds the tree once, as after loading from a form
    void InitTree(bool useDefaultRootName);
    void LoadDrives(bool skipFloppies);
    struct TDriveInfo {
        QString Name; // display name: kind name, label or remote name; empty for an unknown kind
        int Image = -1;
        std::uint32_t Serial = 0; // 0: not read or not ready
    };
    TDriveInfo GetDriveInfo(const TVolume& volume, bool skipFloppies);
    QString GetNodePath(const QTreeWidgetItem* node) const;
    QString GetSelectedPath() const;
    void SelectPath(const QString& path);
    void UpdateSelected();
    void RefreshNode(QTreeWidgetItem* node);
    // False when the volume is gone or not ready (the selection went back).
    bool UpdateDrive(QTreeWidgetItem* node);
    void LoadChildren(QTreeWidgetItem* node);
    void FillChildren(QTreeWidgetItem* node);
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
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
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
    // Lets the window paint (no user input) when the last chance is a while ago.
    void KeepPainting(bool now = false);

    QTreeWidgetItem* FRoot = nullptr;
    QTreeWidgetItem* FCurrentNode = nullptr;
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
};
