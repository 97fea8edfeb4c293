#include "app/StatusBar.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
}

void TStatusBar::AddPanel(int width, Qt::Alignment alignment, bool stretch)
{
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(FPanels.size()));
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    panel->setProperty("panelWidth", width);
    if (stretch) {
        panel->setMinimumWidth(width);
    } else {
        panel->setFixedWidth(width);
    }
    // Long texts must not widen a panel: they are cut at its edge.
    panel->setSizePolicy(stretch ? QSizePolicy::Ignored : QSizePolicy::Fixed, QSizePolicy::Preferred);
    addWidget(panel, stretch ? 1 : 0);
    FPanels.push_back(panel);
}

QString TStatusBar::PanelText(int index) const
{
    return Panel(index)->text();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    Panel(index)->setText(text);
}

int TStatusBar::PanelWidth(int index) const
{
    return Panel(index)->property("panelWidth").toInt();
}
