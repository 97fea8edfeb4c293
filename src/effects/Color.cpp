#include "effects/Color.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

struct SystemColour {
    int index;
    QPalette::ColorRole role;
    TColor fallback;
};

// The classic desktop defaults stand in where no GUI application is running
// (the command-line tool, core tests).
constexpr SystemColour kSystemColours[] = {
    {5, QPalette::Base, 0xFFFFFF},
    {8, QPalette::Text, 0x000000},
    {13, QPalette::Highlight, 0x6A240A},
    {14, QPalette::HighlightedText, 0xFFFFFF},
    {15, QPalette::Button, 0xC8D0D4},
    {16, QPalette::Dark, 0x99A8AC},
    {17, QPalette::PlaceholderText, 0x99A8AC},
    {18, QPalette::ButtonText, 0x000000},
    {20, QPalette::Light, 0xFFFFFF},
    {21, QPalette::Shadow, 0x404040},
    {22, QPalette::Midlight, 0xC8D0D4},
    {23, QPalette::ToolTipText, 0x000000},
    {24, QPalette::ToolTipBase, 0xE1FFFF},
};

} // namespace

TColor ColorToRGB(TColor color)
{
    // Every negative value is a system colour, its index in the low byte.
    if (color >= 0)
        return color & 0x00FFFFFF;
    const int index = color & 0xFF;
    for (const SystemColour& entry : kSystemColours) {
        if (entry.index != index)
            continue;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return FromQColor(QGuiApplication::palette().color(QPalette::Active, entry.role));
        return entry.fallback;
    }
    return 0;
}

QColor ToQColor(TColor color)
{
    const TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}
