// The dialogs, each answered the four ways a person answers one: Return and
// a click on OK take what was changed in it, Escape and a click on Cancel
// leave everything as it was.
#include <functional>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QDialog>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest-spi.h>

#include "app/MainCommands.h"
#include "journeys/JourneyTest.h"

namespace {

enum TAnswer { aReturn, aClickOK, aEscape, aClickCancel };

const char* AnswerName(TAnswer a)
{
    return a == aReturn ? "Return" : a == aClickOK ? "a click on OK" : a == aEscape ? "Escape" : "a click on Cancel";
}

struct TDialogRow {
    const char* Name;
    std::function<void(TUser&)> Open; // what a person does to open it
    std::function<void(QWidget*)> Change; // what a person changes in it
    std::function<QString(TfMain&)> State; // what the change shows in
};

class DialogJourneys : public JourneyTest {
protected:
    void SetUp() override
    {
        JourneyTest::SetUp();
        Folder = MakeFolder(QStringLiteral("p"), {QStringLiteral("a.jpg=orientation/Landscape_1.jpg"),
                                                  QStringLiteral("b.jpg=camera/Canon_40D.jpg")});
        Start({Folder + QStringLiteral("/a.jpg")});
    }

    // A fresh a.jpg on screen.
    void Fresh()
    {
        User().ClickThumb(QStringLiteral("b.jpg"));
        User().ClickThumb(QStringLiteral("a.jpg"));
    }

    QString Folder;
};

// Presses Key on the slider named Name Count times, after a click on it.
void MoveSlider(QWidget* dialog, const char* name, int key, int count)
{
    auto* slider = dialog->findChild<QSlider*>(QLatin1String(name));
    ASSERT_NE(slider, nullptr) << name;
    // A click on the slider's handle gives it the focus without moving it.
    const int span = slider->maximum() - slider->minimum();
    const int x = span > 0 ? (slider->value() - slider->minimum()) * (slider->width() - 12) / span + 6 : 6;
    TUser::ClickIn(slider, QPoint(x, slider->height() / 2));
    for (int i = 0; i < count; ++i)
        TUser::PressIn(slider, key);
}

} // namespace

TEST_F(DialogJourneys, ChangesApplyOnlyOnOKOrReturn)
{
    const TDialogRow rows[] = {
        {"cover rate (F6)", [](TUser& u) { u.Press(Qt::Key_F6); },
         [](QWidget* d) { MoveSlider(d, "tkbCoverRate", Qt::Key_PageUp, 2); },
         [](TfMain& w) { return QString::number(w.FCoverPercent); }},
        {"hue (Alt+J, H)",
         [](TUser& u) { u.MenuItemByKeys(u.Window().Commands->miAdjust, u.Window().Commands->miAdjust->findChild<QAction*>(QStringLiteral("H1"))); },
         [](QWidget* d) { MoveSlider(d, "tkbHue", Qt::Key_PageUp, 3); },
         [](TfMain& w) { return QString::number(PixelHash(w.FDispBitmap)); }},
        {"resize (Ctrl+J)", [](TUser& u) { u.Press(QKeySequence(Qt::CTRL | Qt::Key_J)); },
         [](QWidget* d) {
             auto* width = d->findChild<QAbstractSpinBox*>(QStringLiteral("udImgWidth"));
             ASSERT_NE(width, nullptr);
             TUser::ReplaceText(width, QStringLiteral("120"));
             TUser::PressIn(d, Qt::Key_Tab);
         },
         [](TfMain& w) { return QStringLiteral("%1x%2").arg(w.FDispBitmap.Width()).arg(w.FDispBitmap.Height()); }},
        {"auto browse settings (Alt+V, B)", [](TUser& u) { u.MenuByKeys(QLatin1Char('v'), QStringLiteral("b")); },
         [](QWidget* d) {
             auto* spin = d->findChild<QSpinBox*>();
             ASSERT_NE(spin, nullptr);
             TUser::ReplaceText(spin, spin->value() == 7500 ? QStringLiteral("8000") : QStringLiteral("7500"));
             TUser::PressIn(d, Qt::Key_Tab);
         },
         [](TfMain& w) { return QString::number(w.tmAutoBrowse->interval()); }},
    };
    for (const TDialogRow& row : rows) {
        for (TAnswer answer : {aReturn, aClickOK, aEscape, aClickCancel}) {
            SCOPED_TRACE(std::string(row.Name) + " answered with " + AnswerName(answer));
            Fresh();
            const QString before = row.State(W());
            User().WhenDialogShows([&](QWidget* dialog) {
                row.Change(dialog);
                switch (answer) {
                case aReturn: TUser::PressIn(dialog, Qt::Key_Return); break;
                case aEscape: TUser::PressIn(dialog, Qt::Key_Escape); break;
                case aClickOK: TUser::ClickIn(dialog->findChild<QWidget*>(QStringLiteral("btOK"))); break;
                case aClickCancel: TUser::ClickIn(dialog->findChild<QWidget*>(QStringLiteral("btCancel"))); break;
                }
            });
            row.Open(User());
            ASSERT_TRUE(User().DialogAnswered());
            const QString after = row.State(W());
            if (answer == aReturn || answer == aClickOK)
                EXPECT_NE(after, before) << "the change was not taken";
            else
                EXPECT_EQ(after, before) << "a cancelled dialog changed something";
        }
    }
}

namespace {
TUser* gUnansweredUser = nullptr;
}

// A dialog that no step of a journey waits for (a message the program was
// not expected to show) fails the journey and is closed after some seconds,
// rather than holding it until the test's time runs out.
TEST_F(DialogJourneys, ADialogNoStepAnswersFailsTheJourneyInsteadOfHangingIt)
{
    Start();
    gUnansweredUser = &User();
    QElapsedTimer timer;
    timer.start();
    EXPECT_NONFATAL_FAILURE(gUnansweredUser->MenuByKeys(QLatin1Char('h'), QStringLiteral("a")),
                            "a dialog no step answers stayed open");
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    gUnansweredUser = nullptr;
}
