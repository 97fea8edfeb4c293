#include "app/fMain.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QVBoxLayout>

#include "app/PaintBox.h"
#include "app/ScrollBox.h"
#include "app/StatusBar.h"
#include "effects/Color.h"

namespace {

constexpr int kTreeWidth = 161;
constexpr int kListWidth = 250;

QWidget* makeArea(const QString& name, QWidget* parent)
{
    auto* area = new QWidget(parent);
    area->setObjectName(name);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return area;
}

} // namespace

TfMain::TfMain(bool hasOwner, QWidget* parent)
    : QMainWindow(parent), FHasOwner(hasOwner)
{
    setObjectName(QStringLiteral("fMain"));
    setWindowTitle(QStringLiteral("Mirel"));
    setGeometry(192, 104, 696, 480);

    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setChildrenCollapsible(false);
    Splitter->setHandleWidth(3);

    TreeArea = makeArea(QStringLiteral("TreeArea"), Splitter);
    TreeArea->setMinimumWidth(1);

    ScrollBox1 = new TScrollBox(Splitter);
    lbErrMsg = ScrollBox1->ErrorLabel();
    PaintBox1 = new TPaintBox;
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    ScrollBox1->setWidget(PaintBox1);
    PaintBox1->OnPaint = [this](QPainter& canvas) { PaintBox1Paint(canvas); };

    ThumbArea = makeArea(QStringLiteral("ThumbArea"), Splitter);

    Splitter->addWidget(TreeArea);
    Splitter->addWidget(ScrollBox1);
    Splitter->addWidget(ThumbArea);
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setStretchFactor(2, 0);
    splLeft = Splitter->handle(1);
    splLeft->setObjectName(QStringLiteral("splLeft"));
    splRight = Splitter->handle(2);
    splRight->setObjectName(QStringLiteral("splRight"));
    setCentralWidget(Splitter);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->AddPanel(360, Qt::AlignLeft);
    StatusBar1->AddPanel(214, Qt::AlignHCenter);
    StatusBar1->AddPanel(66, Qt::AlignHCenter);
    StatusBar1->AddPanel(50, Qt::AlignLeft, true);
    setStatusBar(StatusBar1);

    FormCreate();
}

TfMain::~TfMain() = default;

void TfMain::FormCreate()
{
    PaintBox1->resize(0, 0);
    FOrgCaption = windowTitle();
    QApplication::setApplicationDisplayName(FOrgCaption);
    FDispBitmap.SetPixelFormat(pf24bit);
    FWorkBitmap.SetPixelFormat(pf24bit);
    Splitter->setSizes({kTreeWidth, width() - kTreeWidth - kListWidth, kListWidth});
}

void TfMain::FormShow()
{
    Splitter->setSizes({kTreeWidth, Splitter->width() - kTreeWidth - kListWidth - 2 * Splitter->handleWidth(),
                        kListWidth});
}

void TfMain::FormPaint()
{
}

void TfMain::PaintBox1Paint(QPainter& canvas)
{
    if (FDispBitmap.Empty()) {
        canvas.fillRect(PaintBox1->rect(), ToQColor(clBtnFace));
        return;
    }
    canvas.drawImage(0, 0, FDispBitmap.AsQImage());
}

bool TfMain::StartupBusy() const
{
    return !FShown || !FPainted;
}

bool TfMain::event(QEvent* event)
{
    // Hints of menu entries and actions show in the first status panel.
    if (event->type() == QEvent::StatusTip) {
        StatusBar1->SetPanelText(0, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TfMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

void TfMain::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    if (!FPainted) {
        FPainted = true;
        FormPaint();
    }
}
