// The main window's archive folders: the option that shows archives as
// folders, and the listing of an archive level for the thumbnail view.
#include "app/fMain.h"

#include <QAction>
#include <QFileInfo>

#include "app/MainCommands.h"
#include "archive/ArchiveLevelPath.h"
#include "archive/Zippers.h"
#include "browse/VornDirFileTree.h"
#include "browse/VornThumbView.h"
#include "names/FileNamePart.h"

namespace {

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

void TfMain::actShowArchivesExecute()
{
    const bool show = Commands->actShowArchives->isChecked();
    TVornDirFileOptions options = VornDirFileTree1->Options();
    options.setFlag(vdfFindZip, show);
    VornDirFileTree1->SetOptions(options);
    // The selected level is read again under the new option; without it a
    // level inside an archive gives way to the folder holding the archive.
    QString path = VornDirFileTree1->GetSelectedPath();
    if (!show && !path.isEmpty()) {
        const int bar = path.indexOf(QLatin1Char('|'));
        const QString file = bar < 0 ? path : path.left(bar);
        if (!QFileInfo(file).isDir())
            path = withSlash(QFileInfo(file).absolutePath());
    }
    if (path.isEmpty())
        return;
    const auto onChange = VornDirFileTree1->OnChange;
    VornDirFileTree1->OnChange = nullptr;
    VornDirFileTree1->SelectPath(path);
    VornDirFileTree1->OnChange = onChange;
    ThumbView->ListDir(VornDirFileTree1->GetSelectedPath(), Commands->actSearchHiddenDir->isChecked(),
                       Commands->actSearchSubDir->isChecked());
}

bool TfMain::ListArchiveLevel(const QString& imageDir, QString& folder, QStringList& files)
{
    TZippers* zippers = VornDirFileTree1->Zippers();
    if (!Commands->actShowArchives->isChecked() || !zippers || imageDir.isEmpty())
        return false;
    // The level's folder text: an archive's members follow a "|", a folder's a "/".
    const TArchiveLevelPath level = SplitArchiveLevelPath(imageDir);
    int k = -1;
    if (!level.InnerFolder.isEmpty() || imageDir.endsWith(QLatin1Char('/'))) {
        if (!imageDir.contains(QLatin1Char('|')))
            return false;
        if (!zippers->FindArchiveType(level.Archive, k))
            return false;
        folder = imageDir;
    } else {
        if (!zippers->FindArchiveType(imageDir, k) || (!imageDir.contains(QLatin1Char('|')) && !QFileInfo(imageDir).isFile()))
            return false;
        folder = imageDir + QLatin1Char('|');
    }
    files.clear();
    const QString archive = zippers->ResolvePath(level.Archive);
    if (archive.contains(QLatin1Char('|')))
        return true; // a nested archive that cannot be reached: an empty level
    zippers->EnumZipFiles(k, archive, level.InnerFolder, false, [&](const QString& name, bool isFolder) {
        if (isFolder || !ThumbView->IsImageFile(name))
            return false;
        files << FileNamePart(name);
        return true;
    });
    return true;
}

