// TStatusBar: the main window's status bar made of text panels of fixed
// width; the last panel takes the rest of the bar. A panel keeps the whole
// text it was given and shows as much of it as its width allows: a path
// loses its leading folders ("/.../c/d"), other text its end ("..."), and a
// panel that must stay whole (the picture count) never gets narrower than
// its text. UI thread only.
#pragma once

#include <vector>

#include <QStatusBar>

class QLabel;

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    enum TPanelFit {
        pfShorten, // shortened to its width when the bar is narrow
        pfWhole, // at least as wide as its text
    };

    explicit TStatusBar(QWidget* parent = nullptr);

    // Appends a panel; a stretching panel grows with the bar beyond its width.
    void AddPanel(int width, Qt::Alignment alignment, bool stretch = false, TPanelFit fit = pfShorten);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    // The whole text of a panel, and the part of it the panel shows.
    QString PanelText(int index) const;
    QString ShownPanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    QLabel* Panel(int index) const;

private:
    std::vector<QLabel*> FPanels;
};
