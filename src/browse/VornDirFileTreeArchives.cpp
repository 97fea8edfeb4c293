// The folder tree's archive folders: the plug-in registry it owns, the
// levels of archives read through it, and the archive icons.
#include "browse/VornDirFileTree.h"

#include <QFileIconProvider>
#include <QMimeDatabase>

#include "archive/Zippers.h"
#include "browse/ArchiveDirLevel.h"

void TVornDirFileTree::NeedZippers()
{
    if (FZippers) {
        // While no plug-in is there, every look tries the plug-in folder again.
        if (FZippers->Count() == 0)
            FZippers->SetPluginFolder(FZipperPath);
        return;
    }
    FZippers = std::make_unique<TZippers>();
    FZippers->OnLoading = [this] { KeepPainting(); };
    FZippers->SetPluginFolder(FZipperPath);
    FZippers->SetUnZipFolder(FUnZipDir);
}

TDirLevel TVornDirFileTree::EnumArchive(
    QTreeWidgetItem* node, QTreeWidgetItem* archive, bool probe, const QString& path)
{
    TDirLevel level;
    const int kind = NodeKind(node);
    int k = -1;
    if (kind >= nkArchive)
        k = kind - nkArchive;
    else if (kind == nkFolder && archive)
        k = NodeKind(archive) - nkArchive;
    if (k < 0 || !FZippers)
        return level;
    const TDirLevelFilter filter = LevelFilter();
    if (!probe)
        return ReadArchiveDirLevel(*FZippers, k, path, filter);
    if (ProbeArchiveDirLevel(*FZippers, k, path, filter))
        AddPlaceholder(node);
    return level;
}

QIcon TVornDirFileTree::ArchiveIcon(int k) const
{
    if (!FZippers || k < 0 || k >= FZippers->Count())
        return {};
    // The icons of the entries up to k, each from the content type its mask names.
    while (static_cast<int>(FArchiveIcons.size()) <= k) {
        const QString mask = FZippers->GetMask(static_cast<int>(FArchiveIcons.size()));
        const int dot = mask.lastIndexOf(QLatin1Char('.'));
        const QString name = FZipperPath + QStringLiteral("/a") + (dot < 0 ? QString() : mask.mid(dot));
        const QMimeType type = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (icon.isNull())
            icon = QFileIconProvider().icon(QFileIconProvider::File);
        FArchiveIcons.push_back(icon);
    }
    return FArchiveIcons[k];
}
