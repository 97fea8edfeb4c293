/*
 * Asks GIO about content types and applications and copies the answers into Qt values, so that no
 * GIO object outlives the call that obtained it. Application lookups, single or listed, pass
 * through one conversion, and the id it stores is what a later launch uses to find the desktop
 * entry again.
 */
#include "shell/DesktopApps.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <QFile>

#include "shell/FileNames.h"

namespace {

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

TDesktopApp toApp(GAppInfo* info)
{
    TDesktopApp app;
    app.Id = fromUtf8(g_app_info_get_id(info));
    app.Name = fromUtf8(g_app_info_get_display_name(info));
    app.CommandLine = fromUtf8(g_app_info_get_commandline(info));
    // The icon and its names still belong to info and are not released here. An icon that is not
    // themed has no theme name, so IconName stays empty.
    if (GIcon* icon = g_app_info_get_icon(info)) {
        if (G_IS_THEMED_ICON(icon)) {
            const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
            if (names && names[0])
                app.IconName = fromUtf8(names[0]);
        }
    }
    return app;
}

QList<TDesktopApp> toApps(GList* list)
{
    QList<TDesktopApp> apps;
    for (GList* item = list; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        // An entry without an id is left out, since LaunchDesktopApp could not find it again.
        if (g_app_info_get_id(info))
            apps.append(toApp(info));
    }
    // Takes over the list: both its nodes and the references they hold are released, so callers
    // must not use it afterwards. The loop has already copied what is needed.
    g_list_free_full(list, g_object_unref);
    return apps;
}

} // namespace

QString ContentTypeOfFile(const QString& path)
{
    const QByteArray name = EncodeFileName(path);
    GFile* file = g_file_new_for_path(name.constData());
    QString type;
    GFileInfo* info
        = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_CONTENT_TYPE, G_FILE_QUERY_INFO_NONE, nullptr, nullptr);
    // A failed query gives null, which leaves the type empty.
    if (info) {
        gchar* content = g_content_type_get_mime_type(g_file_info_get_content_type(info));
        type = fromUtf8(content);
        g_free(content);
        g_object_unref(info);
    }
    g_object_unref(file);
    return type;
}

QString ContentTypeOfName(const QString& fileName)
{
    // With no data passed, the guess rests on the name alone. Both strings returned here are owned
    // and freed below, after the copy is made.
    gchar* guessed = g_content_type_guess(EncodeFileName(fileName).constData(), nullptr, 0, nullptr);
    gchar* mime = guessed ? g_content_type_get_mime_type(guessed) : nullptr;
    const QString type = fromUtf8(mime);
    g_free(mime);
    g_free(guessed);
    return type;
}

QString ContentTypeDescription(const QString& contentType)
{
    if (contentType.isEmpty())
        return QString();
    gchar* description = g_content_type_get_description(contentType.toUtf8().constData());
    const QString text = fromUtf8(description);
    g_free(description);
    return text;
}

QList<TDesktopApp> AppsForContentType(const QString& contentType)
{
    return toApps(g_app_info_get_all_for_type(contentType.toUtf8().constData()));
}

QList<TDesktopApp> RecommendedAppsForContentType(const QString& contentType)
{
    return toApps(g_app_info_get_recommended_for_type(contentType.toUtf8().constData()));
}

TDesktopApp DefaultAppForContentType(const QString& contentType)
{
    GAppInfo* info = g_app_info_get_default_for_type(contentType.toUtf8().constData(), FALSE);
    if (!info)
        return TDesktopApp();
    TDesktopApp app = toApp(info);
    g_object_unref(info);
    return app;
}

TDesktopApp EditAppForContentType(const QString& contentType)
{
    const TDesktopApp preferred = DefaultAppForContentType(contentType);
    // Without a default application preferred.Id is empty, so the first recommended one is
    // returned, as listed applications have an id.
    for (const TDesktopApp& app : RecommendedAppsForContentType(contentType)) {
        if (app.Id != preferred.Id)
            return app;
    }
    return preferred;
}

bool LaunchDesktopApp(const QString& appId, const QString& path, QString* error)
{
    GDesktopAppInfo* info = g_desktop_app_info_new(appId.toUtf8().constData());
    if (!info) {
        if (error)
            *error = QStringLiteral("No application \"%1\"").arg(appId);
        return false;
    }
    GFile* file = g_file_new_for_path(EncodeFileName(path).constData());
    // A list of one node on the stack, its links zeroed. It needs no freeing, but the file it
    // points to must stay referenced until the launch call returns.
    GList files {};
    files.data = file;
    GError* failure = nullptr;
    const gboolean ok = g_app_info_launch(G_APP_INFO(info), &files, nullptr, &failure);
    // The message is copied before the GError that owns it is freed; on success Error is left
    // untouched.
    if (!ok && error)
        *error = failure ? fromUtf8(failure->message) : QStringLiteral("The application could not be started");
    if (failure)
        g_error_free(failure);
    g_object_unref(file);
    g_object_unref(info);
    return ok;
}
