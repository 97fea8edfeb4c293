// The colour profile of the display: on X11 the ICC profile that colour
// management tools put on the root window (_ICC_PROFILE for the first screen,
// _ICC_PROFILE_n for screen n). UI thread, after the application exists.
#pragma once

#include <QByteArray>

// Empty when the display has none, or is not an X11 display.
QByteArray DisplayIccProfile(int screenNumber = 0);
