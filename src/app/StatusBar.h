// TStatusBar: the main window's status bar made of text panels of fixed
// width; the last panel takes the rest of the bar. UI thread only.
#pragma once

#include <vector>

#include <QStatusBar>

class QLabel;

class TStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);

    // Appends a panel; a stretching panel grows with the bar beyond its width.
    void AddPanel(int width, Qt::Alignment alignment, bool stretch = false);
    int PanelCount() const { return static_cast<int>(FPanels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const;
    QLabel* Panel(int index) const { return FPanels.at(static_cast<std::size_t>(index)); }

private:
    std::vector<QLabel*> FPanels;
};
