/*
 * Moves the settings between a plain struct and an ini file, and decides which ini file that is.
 * LoadFrom uses the fields' present values as fallbacks and brings several numbers into range as
 * it reads; SaveTo writes the fields as they stand, without checking them again. Both use the same
 * section constants and key names, so a key renamed in one has to be renamed in the other or its
 * value is lost between runs.
 */
#include "app/Settings.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/IniFile.h"
#include "imaging/RawCodec.h"
#include "names/ListOrder.h"

namespace {

const QString kForm = QStringLiteral("Form");
const QString kTree = QStringLiteral("Tree");
const QString kView = QStringLiteral("View");
const QString kRecent = QStringLiteral("Recent");
const QString kConfig = QStringLiteral("Config");
const QString kOrganise = QStringLiteral("Organise");

// "/a/b" becomes "/a/b/", while "/" stays as it is.
QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// Stable, so entries that differ only in case keep the order they came in.
void sortCaseInsensitive(QStringList& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

} // namespace

// Merges the fixed list with the extensions the raw codec reports, then sorts the whole, so the
// result has the same order as a list read by LoadFrom. It also initialises ImageExts, so it runs
// for each TSettings that is default-constructed.
QStringList TSettings::DefaultImageExts()
{
    QStringList exts = QStringLiteral("bmp,ico,jpg,jpeg,jpe,jfif,wmf,emf,exif,tiff,tif,png,gif,heic,heif,avif,jxl").split(QLatin1Char(','));
    exts += RawExtensions();
    sortCaseInsensitive(exts);
    return exts;
}

QString TSettings::DefaultInitPath()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Qt can name a pictures folder that does not exist on disk, hence the directory check before
    // it is used.
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        return withSlash(pictures);
    return withSlash(QDir::homePath());
}

// Meant for a struct that still holds its defaults: a key missing from the file leaves the field
// as it was, so values from an earlier load would show through. TransferTargets is the exception,
// being cleared and rebuilt.
void TSettings::LoadFrom(const TIniFile& ini)
{
    Left = ini.ReadInteger(kForm, QStringLiteral("Left"), Left);
    Top = ini.ReadInteger(kForm, QStringLiteral("Top"), Top);
    Height = ini.ReadInteger(kForm, QStringLiteral("Height"), Height);
    Width = ini.ReadInteger(kForm, QStringLiteral("Width"), Width);
    Maximized = ini.ReadBool(kForm, QStringLiteral("Maximized"), Maximized);

    ZipperNameOrders = ini.ReadString(kTree, QStringLiteral("ZipperNameOrders"), ZipperNameOrders);
    // The default folder is looked up only when the field is still empty; a path already set is
    // itself the fallback.
    InitPath = ini.ReadString(kTree, QStringLiteral("InitPath"), InitPath.isEmpty() ? DefaultInitPath() : InitPath);
    LastPicDir = ini.ReadString(kTree, QStringLiteral("LastPicDir"), LastPicDir);

    TreeColor = ini.ReadInteger(kView, QStringLiteral("TreeColor"), TreeColor);
    // A stored width of 10 comes back as 25, so the tree cannot be restored too narrow to see.
    // InfoPanelWidth below has a floor of 80 in the same way.
    TreeWidth = std::max(25, ini.ReadInteger(kView, QStringLiteral("TreeWidth"), TreeWidth));
    TreeHScrollPos = ini.ReadInteger(kView, QStringLiteral("TreeHScrollPos"), TreeHScrollPos);
    ListWidth = ini.ReadInteger(kView, QStringLiteral("ListWidth"), ListWidth);
    SearchSubDir = ini.ReadBool(kView, QStringLiteral("SearchSubDir"), SearchSubDir);
    SearchHiddenDir = ini.ReadBool(kView, QStringLiteral("SearchHiddenDir"), SearchHiddenDir);
    ShowRecentMenu = ini.ReadBool(kView, QStringLiteral("ShowRecentMenu"), ShowRecentMenu);
    StatusBar = ini.ReadBool(kView, QStringLiteral("StatusBar"), StatusBar);
    QuickShow = ini.ReadBool(kView, QStringLiteral("QuickShow"), QuickShow);
    FitView = ini.ReadBool(kView, QStringLiteral("FitView"), FitView);
    MarkRotateInfo = ini.ReadBool(kView, QStringLiteral("MarkRotateInfo"), MarkRotateInfo);
    ShowPicTip = ini.ReadBool(kView, QStringLiteral("ShowPicTip"), ShowPicTip);
    ShowArchives = ini.ReadBool(kView, QStringLiteral("ShowArchives"), ShowArchives);
    UseThumbnailCache = ini.ReadBool(kView, QStringLiteral("UseThumbnailCache"), UseThumbnailCache);
    ColourManage = ini.ReadBool(kView, QStringLiteral("ColourManage"), ColourManage);
    InfoPanel = ini.ReadBool(kView, QStringLiteral("InfoPanel"), InfoPanel);
    InfoPanelWidth = std::max(80, ini.ReadInteger(kView, QStringLiteral("InfoPanelWidth"), InfoPanelWidth));
    LastSelectImage = ini.ReadString(kView, QStringLiteral("LastSelectImage"), LastSelectImage);
    // The number goes through the sort key type and back, so the field holds only a value that
    // conversion can produce.
    SortBy = SortKeyToInt(SortKeyFromInt(ini.ReadInteger(kView, QStringLiteral("SortBy"), SortBy)));
    SortDescending = ini.ReadBool(kView, QStringLiteral("SortDescending"), SortDescending);
    // The fallback depends on the file as a whole: if it has values but not this key, the result
    // is false whatever the field held; if it has none, the field's own value stands.
    NaturalNameOrder = ini.ReadBool(kView, QStringLiteral("NaturalNameOrder"), ini.HasValues() ? false : NaturalNameOrder);

    // Reading stops at the first empty key; the rest keep what they had.
    for (int n = 0; n < 16; ++n) {
        const QString value = ini.ReadString(kRecent, QString::number(n), QString());
        if (value.isEmpty())
            break;
        // With keys 0, 1 and 3 filled and 2 empty, only slots 0 and 1 are set; key 3 is not
        // reached.
        Recent[static_cast<std::size_t>(n)] = value;
    }

    const QString exts = ini.ReadString(kConfig, QStringLiteral("ImageExts"), ImageExts.join(QLatin1Char(',')));
    // Empty parts are dropped and the rest trimmed, so "png,, jpg" yields png and jpg, which the
    // sort below turns into jpg, png.
    ImageExts = exts.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& ext : ImageExts)
        ext = ext.trimmed();
    sortCaseInsensitive(ImageExts);
    MergeColor = ini.ReadInteger(kConfig, QStringLiteral("MergeColor"), MergeColor);
    CoverColor = ini.ReadInteger(kConfig, QStringLiteral("CoverColor"), CoverColor);
    // Kept within 1 to 100: a stored 0 becomes 1 and 250 becomes 100.
    CoverPercent = std::clamp(ini.ReadInteger(kConfig, QStringLiteral("CoverPercent"), CoverPercent), 1, 100);
    ScaleAdj = ini.ReadBool(kConfig, QStringLiteral("ScaleAdj"), ScaleAdj);
    LightX = ini.ReadInteger(kConfig, QStringLiteral("LightX"), LightX);
    LightY = ini.ReadInteger(kConfig, QStringLiteral("LightY"), LightY);
    LightM = ini.ReadInteger(kConfig, QStringLiteral("LightM"), LightM);
    LightN = ini.ReadInteger(kConfig, QStringLiteral("LightN"), LightN);
    CycleBrowse = ini.ReadBool(kConfig, QStringLiteral("CycleBrowse"), CycleBrowse);
    // Cleared first so that loading twice does not double the list. Unlike the recent folders, a
    // gap does not end the reading: with Target1 and Target3 filled, they become entries 0 and 1.
    TransferTargets.clear();
    for (int n = 1; n <= MaxTransferTargets; ++n) {
        const QString target = ini.ReadString(kOrganise, QStringLiteral("Target%1").arg(n), QString());
        if (!target.isEmpty())
            TransferTargets << target;
    }
}

// ZipperNameOrders and ScaleAdj are read by LoadFrom but not written here, so a change to either
// field in memory does not reach the file through this method.
void TSettings::SaveTo(TIniFile& ini) const
{
    // While maximised, the position keys are not touched, so this call does not replace the normal
    // window's geometry. The flag itself is written either way.
    if (!Maximized) {
        ini.WriteInteger(kForm, QStringLiteral("Left"), Left);
        ini.WriteInteger(kForm, QStringLiteral("Top"), Top);
        ini.WriteInteger(kForm, QStringLiteral("Height"), Height);
        ini.WriteInteger(kForm, QStringLiteral("Width"), Width);
    }
    ini.WriteBool(kForm, QStringLiteral("Maximized"), Maximized);

    // All sixteen keys are written, empty ones included, because LoadFrom takes the first empty
    // key as the end of the list.
    for (int n = 0; n < 16; ++n)
        ini.WriteString(kRecent, QString::number(n), Recent[static_cast<std::size_t>(n)]);

    ini.WriteString(kTree, QStringLiteral("InitPath"), InitPath);
    ini.WriteString(kTree, QStringLiteral("LastPicDir"), LastPicDir);

    ini.WriteInteger(kView, QStringLiteral("TreeColor"), TreeColor);
    ini.WriteInteger(kView, QStringLiteral("TreeWidth"), TreeWidth);
    ini.WriteInteger(kView, QStringLiteral("TreeHScrollPos"), TreeHScrollPos);
    ini.WriteInteger(kView, QStringLiteral("ListWidth"), ListWidth);
    ini.WriteBool(kView, QStringLiteral("SearchSubDir"), SearchSubDir);
    ini.WriteBool(kView, QStringLiteral("SearchHiddenDir"), SearchHiddenDir);
    ini.WriteBool(kView, QStringLiteral("ShowRecentMenu"), ShowRecentMenu);
    ini.WriteBool(kView, QStringLiteral("StatusBar"), StatusBar);
    ini.WriteBool(kView, QStringLiteral("QuickShow"), QuickShow);
    ini.WriteBool(kView, QStringLiteral("FitView"), FitView);
    ini.WriteBool(kView, QStringLiteral("MarkRotateInfo"), MarkRotateInfo);
    ini.WriteBool(kView, QStringLiteral("ShowPicTip"), ShowPicTip);
    ini.WriteBool(kView, QStringLiteral("ShowArchives"), ShowArchives);
    ini.WriteBool(kView, QStringLiteral("UseThumbnailCache"), UseThumbnailCache);
    ini.WriteBool(kView, QStringLiteral("ColourManage"), ColourManage);
    ini.WriteBool(kView, QStringLiteral("InfoPanel"), InfoPanel);
    ini.WriteInteger(kView, QStringLiteral("InfoPanelWidth"), InfoPanelWidth);
    ini.WriteString(kView, QStringLiteral("LastSelectImage"), LastSelectImage);
    ini.WriteInteger(kView, QStringLiteral("SortBy"), SortBy);
    ini.WriteBool(kView, QStringLiteral("SortDescending"), SortDescending);
    ini.WriteBool(kView, QStringLiteral("NaturalNameOrder"), NaturalNameOrder);

    // The method is const, so a copy is sorted and the field keeps its order.
    QStringList exts = ImageExts;
    sortCaseInsensitive(exts);
    ini.WriteString(kConfig, QStringLiteral("ImageExts"), exts.join(QLatin1Char(',')));
    ini.WriteInteger(kConfig, QStringLiteral("MergeColor"), MergeColor);
    ini.WriteInteger(kConfig, QStringLiteral("CoverColor"), CoverColor);
    ini.WriteInteger(kConfig, QStringLiteral("CoverPercent"), CoverPercent);
    ini.WriteInteger(kConfig, QStringLiteral("LightX"), LightX);
    ini.WriteInteger(kConfig, QStringLiteral("LightY"), LightY);
    ini.WriteInteger(kConfig, QStringLiteral("LightM"), LightM);
    ini.WriteInteger(kConfig, QStringLiteral("LightN"), LightN);
    ini.WriteBool(kConfig, QStringLiteral("CycleBrowse"), CycleBrowse);
    // Unused entries are emptied, so that no stale target comes back.
    for (int n = 0; !TransferTargets.isEmpty() && n < MaxTransferTargets; ++n)
        ini.WriteString(kOrganise, QStringLiteral("Target%1").arg(n + 1),
                        n < TransferTargets.size() ? TransferTargets[n] : QString());
}

// Needs the application object to exist, since the second choice asks Qt for the executable's
// path. The choices are tried in order and the first that fits wins.
QString TSettings::FilePath(const QString& explicitFile)
{
    // Made absolute, so a later change of the working directory does not lead to another file. It
    // is not checked for existence.
    if (!explicitFile.isEmpty())
        return QFileInfo(explicitFile).absoluteFilePath();
    const QString beside = QCoreApplication::applicationFilePath();
    if (!beside.isEmpty()) {
        const QFileInfo exe(beside);
        // Only the last suffix is replaced: "/opt/x/app.bin" looks for "/opt/x/app.ini".
        const QString ini = exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".ini");
        if (QFileInfo(ini).isFile())
            return ini;
    }
    // Returned whether or not the file exists; neither it nor its folder is created here.
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/mirel/mirel.ini");
}
