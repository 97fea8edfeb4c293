// Shortens a path to fit a width in pixels by replacing leading folders with
// "...", keeping the root and the last parts, as file dialogs and status
// bars show long paths.
#pragma once

#include <QString>

class QFontMetrics;

QString MinimizeName(const QString& path, const QFontMetrics& metrics, int maxWidth);
