/*
 * Builds the icon list from a table: each row's theme names are tried in order, then the style's
 * standard icon, and a 16x16 pixmap is taken from what was found. The tree indexes the result by
 * node kind, so the order of the rows must follow the kinds.
 */
#include "browse/VornDirFileIcons.h"

#include <QPixmap>
#include <QStyle>

namespace {

QIcon AtSixteen(const QIcon& icon)
{
    QIcon out;
    const QPixmap pixmap = icon.pixmap(QSize(16, 16));
    // Without a pixmap the result is a null icon; the caller still adds it, which keeps later rows
    // at their index.
    if (!pixmap.isNull())
        out.addPixmap(pixmap);
    return out;
}

} // namespace

std::vector<QIcon> DefaultDirFileIcons(const QStyle* style)
{
    struct TSource {
        const char* themeNames[3];
        QStyle::StandardPixmap fallback;
    };
    static const TSource sources[10] = {
        {{"computer", "user-desktop", nullptr}, QStyle::SP_ComputerIcon},
        {{"media-floppy", "drive-removable-media", nullptr}, QStyle::SP_DriveFDIcon},
        {{"drive-removable-media-usb", "drive-removable-media", nullptr}, QStyle::SP_DriveFDIcon},
        {{"drive-harddisk", nullptr, nullptr}, QStyle::SP_DriveHDIcon},
        {{"folder-remote", "network-server", "network-workgroup"}, QStyle::SP_DriveNetIcon},
        {{"media-optical", "drive-optical", nullptr}, QStyle::SP_DriveCDIcon},
        {{"media-flash", "drive-harddisk-solidstate", "drive-harddisk"}, QStyle::SP_DriveHDIcon},
        {{"folder", nullptr, nullptr}, QStyle::SP_DirClosedIcon},
        {{"folder-open", "folder", nullptr}, QStyle::SP_DirOpenIcon},
        {{"image-x-generic", "text-x-generic", nullptr}, QStyle::SP_FileIcon},
    };
    std::vector<QIcon> icons;
    icons.reserve(10);
    for (const TSource& source : sources) {
        QIcon icon;
        for (const char* name : source.themeNames) {
            if (!name)
                break;
            // For the open folder this tries folder-open, then folder; only when the theme has
            // neither does SP_DirOpenIcon step in.
            icon = QIcon::fromTheme(QString::fromLatin1(name));
            if (!icon.isNull())
                break;
        }
        if (icon.isNull() && style)
            icon = style->standardIcon(source.fallback);
        icons.push_back(AtSixteen(icon));
    }
    return icons;
}
