// TSettings: everything the main window keeps in its settings file, with the
// defaults of a first run, read and written in the file's section order.
// The window copies values in after LoadFrom and out before SaveTo.
// Plain data; UI thread.
#pragma once

#include <array>

#include <QString>
#include <QStringList>

#include "effects/Color.h"

class TIniFile;

struct TSettings {
    // [Form]
    int Left = 192;
    int Top = 104;
    int Height = 480;
    int Width = 696;
    bool Maximized = false;
    // [Tree]
    QString ZipperNameOrders = QStringLiteral("Arkona.so\nArkemi.so");
    QString InitPath;
    QString LastPicDir;
    // [View]
    TColor TreeColor = clWindow;
    int TreeWidth = 161;
    int TreeHScrollPos = 0;
    int ListWidth = 250;
    bool SearchSubDir = false;
    bool SearchHiddenDir = true;
    bool ShowRecentMenu = true;
    bool StatusBar = true;
    bool QuickShow = true;
    bool FitView = true;
    bool MarkRotateInfo = true;
    bool ShowPicTip = true;
    bool ShowArchives = false;
    // Thumbnails from and into the desktop's shared thumbnail cache.
    bool UseThumbnailCache = true;
    // Pictures with an embedded colour profile shown in the display's colours.
    bool ColourManage = true;
    // The information panel beside the picture, and its width.
    bool InfoPanel = false;
    int InfoPanelWidth = 300;
    QString LastSelectImage;
    // The order of the thumbnail list: a TSortKey number, and which way round.
    int SortBy = 0;
    bool SortDescending = false;
    // Digit runs in names compared as numbers. On for a first run; a settings
    // file written before the option existed keeps the plain order.
    bool NaturalNameOrder = true;
    // [Recent]: folder paths with trailing "/", empty for unused entries.
    std::array<QString, 16> Recent;
    // [Config]
    QStringList ImageExts = DefaultImageExts();
    TColor MergeColor = 8388608;
    TColor CoverColor = 8388608;
    int CoverPercent = 50;
    bool ScaleAdj = true;
    int LightX = 230;
    int LightY = 160;
    int LightM = 200;
    int LightN = 1;
    bool CycleBrowse = true;
    // [Organise]: the folders pictures were last copied or moved to, the
    // latest first.
    QStringList TransferTargets;
    static constexpr int MaxTransferTargets = 8;

    static QStringList DefaultImageExts();
    // The user's pictures folder, or the home folder when there is none.
    static QString DefaultInitPath();

    // Reads every key, keeping the current value as the default of each.
    void LoadFrom(const TIniFile& ini);
    // Writes the keys that are written back; the four position keys only
    // when the window is not maximised.
    void SaveTo(TIniFile& ini) const;

    // Where the settings live: the explicit file when given, else an ini file
    // beside the executable when one exists, else the per-user config folder.
    static QString FilePath(const QString& explicitFile);
};
