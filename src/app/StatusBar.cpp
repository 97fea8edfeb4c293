#include "app/StatusBar.h"

#include <QLabel>
#include <QResizeEvent>

#include "app/MinimizeName.h"

namespace {

// A panel asks for its own width but may be squeezed (down to nothing) when
// the window is narrower than all panels together, instead of widening it;
// a whole panel is never squeezed below its text.
class TPanelLabel : public QLabel {
public:
    TPanelLabel(int width, TStatusBar::TPanelFit fit, QWidget* parent) : QLabel(parent), FWidth(width), FFit(fit) {}

    QSize sizeHint() const override
    {
        return {FFit == TStatusBar::pfWhole ? std::max(FWidth, WholeWidth()) : FWidth, QLabel::sizeHint().height()};
    }
    QSize minimumSizeHint() const override
    {
        return {FFit == TStatusBar::pfWhole ? WholeWidth() : 0, QLabel::minimumSizeHint().height()};
    }

    const QString& FullText() const { return FFullText; }
    void SetFullText(const QString& text)
    {
        FFullText = text;
        if (FFit == TStatusBar::pfWhole)
            updateGeometry();
        ShowFitted();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        ShowFitted();
    }

private:
    int WholeWidth() const
    {
        const int frame = width() - contentsRect().width();
        return fontMetrics().horizontalAdvance(FFullText) + frame + 2 * margin() + 4;
    }

    // The folder being read, a picture's path with its date: a text with a
    // "/" loses its leading folders first; any other text its end.
    void ShowFitted()
    {
        const int room = std::max(0, contentsRect().width() - 2 * margin() - 2);
        const QFontMetrics metrics = fontMetrics();
        QString shown = FFullText;
        if (metrics.horizontalAdvance(shown) > room)
            shown = FFullText.contains(QLatin1Char('/')) ? MinimizeName(FFullText, metrics, room)
                                                         : metrics.elidedText(FFullText, Qt::ElideRight, room);
        if (shown != text())
            setText(shown);
    }

    int FWidth;
    TStatusBar::TPanelFit FFit;
    QString FFullText;
};

TPanelLabel* panelLabel(QLabel* label)
{
    return static_cast<TPanelLabel*>(label);
}

} // namespace

TStatusBar::TStatusBar(QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
}

void TStatusBar::AddPanel(int width, Qt::Alignment alignment, bool stretch, TPanelFit fit)
{
    auto* panel = new TPanelLabel(width, fit, this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(FPanels.size()));
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setTextFormat(Qt::PlainText);
    panel->setProperty("panelWidth", width);
    // Long texts must not widen a panel: they are shortened to its width.
    panel->setSizePolicy(stretch ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Preferred);
    addWidget(panel, stretch ? 1 : 0);
    FPanels.push_back(panel);
}

QLabel* TStatusBar::Panel(int index) const
{
    return FPanels.at(static_cast<std::size_t>(index));
}

QString TStatusBar::PanelText(int index) const
{
    return panelLabel(Panel(index))->FullText();
}

QString TStatusBar::ShownPanelText(int index) const
{
    return Panel(index)->text();
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    panelLabel(Panel(index))->SetFullText(text);
}

int TStatusBar::PanelWidth(int index) const
{
    return Panel(index)->property("panelWidth").toInt();
}
