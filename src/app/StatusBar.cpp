#include "app/StatusBar.h"

#include <QLabel>

namespace {

// A panel asks for its own width but may be squeezed (down to nothing) when
// the window is narrower than all panels together, instead of widening it.
class PanelLabel : public QLabel {
public:
    PanelLabel(int width, QWidget* parent) : QLabel(parent), FWidth(width) {}
    QSize sizeHint() const override { return {FWidth, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

private:
    int FWidth;
};

} // namespace

TStatusBar::TStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
}

void TStatusBar::AddPanel(int width, Qt::Alignment alignment, bool stretch)
{
    auto* panel = new PanelLabel(width, this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(FPanels.size()));
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    panel->setProperty("panelWidth", width);
    // Long texts must not widen a panel: they are cut at its edge.
    panel->setSizePolicy(stretch ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Preferred);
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
