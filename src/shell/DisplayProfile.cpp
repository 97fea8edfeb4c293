/*
 * Fetches the profile bytes from a root window property over the X connection Qt already holds.
 * The steps depend on each other: connection, screen, atom, then value, and a step that finds
 * nothing ends in an empty array. Both X requests wait for their answer, and each reply is freed
 * with std::free once its data has been taken out.
 */
#include "shell/DisplayProfile.h"

#include <cstdlib>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace {

// A display profile is a few kilobytes; a property far larger is not one.
constexpr std::uint32_t MaxProfileBytes = 16u << 20;

} // namespace

QByteArray DisplayIccProfile(int screenNumber)
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return QByteArray();
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || xcb_connection_has_error(connection))
        return QByteArray();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A number past the last screen runs the iterator down to rem 0, which the next check turns
    // into an empty result.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem <= 0 || !screens.data)
        return QByteArray();
    const QByteArray name = screenNumber > 0 ? QByteArray("_ICC_PROFILE_") + QByteArray::number(screenNumber)
                                             : QByteArray("_ICC_PROFILE");
    // The 1 asks for an existing atom only, so a display without the property gives XCB_ATOM_NONE
    // and no new atom is made.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom)
        return QByteArray();
    const xcb_atom_t property = atom->atom;
    std::free(atom);
    if (property == XCB_ATOM_NONE)
        return QByteArray();
    // The length is counted in units of four bytes, hence the division: 16 MiB is asked for as
    // 4194304 units.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, screens.data->root, property, XCB_GET_PROPERTY_TYPE_ANY, 0, MaxProfileBytes / 4),
        nullptr);
    if (!reply)
        return QByteArray();
    QByteArray profile;
    const int length = xcb_get_property_value_length(reply);
    // A property that is not set on the window comes back with format 0 and leaves the profile
    // empty.
    if (reply->format == 8 && length > 0)
        profile = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)), length);
    std::free(reply);
    return profile;
}
