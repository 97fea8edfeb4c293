// Every text the program shows has an entry in every shipped translation
// table. The texts are found two ways: the translator is told of each lookup
// while the real main window runs offscreen through every command, menu and
// dialog; and every literal the sources hand to TranslateText and
// TranslateKey is read from the source tree, which also finds the texts of
// error paths no run reaches.
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QMessageBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QTableWidget>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/MainCommands.h"
#include "app/PictureView.h"
#include "app/dialogs/fCoverRate.h"
#include "app/dialogs/fSetAutoBrowse.h"
#include "app/dialogs/frmAbout.h"
#include "app/fMain.h"
#include "browse/VornThumbView.h"
#include "common/TestSupport.h"
#include "effects/dialogs/fAdjBrightness.h"
#include "effects/dialogs/fAdjHue.h"
#include "effects/dialogs/fAdjRGB.h"
#include "effects/dialogs/fAdjSaturation.h"
#include "effects/dialogs/fAdjSize.h"
#include "effects/dialogs/fLightParam.h"
#include "imaging/dialogs/fEditProp.h"
#include "support/TranslationTable.h"
#include "support/VornTranslator.h"
#include "widgets/MessageBox.h"

namespace {

// Key -> built-in text.
using TTexts = std::map<QString, QString>;

// Commands that hand the file to other programs, delete it or end the run.
const std::set<QString> kNotRun = {
    QStringLiteral("pmiShellOpen"), QStringLiteral("pmiShellEdit"), QStringLiteral("pmiShellOpenDir"),
    QStringLiteral("pmiDelFile"),   QStringLiteral("miExit"),
};

// What a drive shows: each window, menu and dialog once it is up, and each
// message box's text and caption.
struct TShown {
    std::function<void(QWidget&)> Window = [](QWidget&) {};
    std::function<void(const QString& text, const QString& caption)> Message = [](const QString&, const QString&) {};
};

// Closes whatever modal dialog or popup comes up, once it has been shown.
class TModalCloser {
public:
    explicit TModalCloser(const TShown& shown)
    {
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [&shown] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                shown.Window(*dialog);
                dialog->reject();
            } else if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
            }
        });
        FTimer.start();
    }

private:
    QTimer FTimer;
};

void showAndClose(QDialog& dialog, const TShown& shown)
{
    dialog.show();
    QCoreApplication::processEvents();
    shown.Window(dialog);
    dialog.hide();
}

template <class TDialog>
void showDialog(QWidget* owner, const TShown& shown, TBitmap* picture = nullptr)
{
    TDialog dialog(owner);
    if constexpr (std::is_base_of_v<TfAdjPreview, TDialog>)
        dialog.Picture = picture;
    showAndClose(dialog, shown);
}

// Runs the real main window, with the translator installed, through
// everything it can show: start-up, a picture with its information, every
// menu, every command but those in kNotRun (answering their dialogs with
// Cancel) and every dialog of its own.
void DriveTheProgram(const TShown& shown)
{
    TMessageBox::SetShower([&shown](QWidget*, const QString& text, const QString& caption, TMessageBox::TKind) {
        shown.Message(text, caption);
    });
    QTemporaryDir dir;
    const QString picture = QStringLiteral("Canon_40D.jpg");
    QFile::copy(TestDataPath(QStringLiteral("camera/") + picture), dir.filePath(picture));
    QFile::copy(TestDataPath(QStringLiteral("orientation/Landscape_6.jpg")), dir.filePath(QStringLiteral("turned.jpg")));
    {
        TModalCloser closer(shown);
        TfMain w(true, dir.filePath(QStringLiteral("mirel.ini")), {dir.filePath(picture)});
        w.resize(900, 700);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.StartupBusy(); }, 30000));
        w.OnExecDialog = [&shown](QDialog& dialog) {
            showAndClose(dialog, shown);
            return int(QDialog::Rejected);
        };

        w.PictureView().ShowPicture(dir.path() + QLatin1Char('/'), picture);
        for (int i = 0; i < w.ThumbView->Count(); ++i) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !w.ThumbView->InfoTip(i).isEmpty(); }, 10000))
                << w.ThumbView->ItemCaption(i).toStdString();
        }
        shown.Window(w);

        for (QMenu* menu : w.findChildren<QMenu*>()) {
            menu->popup(QPoint(0, 0));
            QCoreApplication::processEvents();
            shown.Window(*menu);
            menu->close();
        }
        for (QAction* action : w.findChildren<QAction*>()) {
            if (action->objectName().isEmpty() || kNotRun.count(action->objectName()) || action->menu() ||
                action->objectName().startsWith(QLatin1String("miRecent")) || !action->isEnabled())
                continue;
            const bool checked = action->isChecked();
            action->trigger();
            QCoreApplication::processEvents();
            if (action->isCheckable() && action->isChecked() != checked)
                action->trigger();
        }

        TBitmap bitmap = SolidBitmap(40, 30, {90, 120, 150});
        showDialog<TfAdjRGB>(&w, shown, &bitmap);
        showDialog<TfAdjHue>(&w, shown, &bitmap);
        showDialog<TfAdjSaturation>(&w, shown, &bitmap);
        showDialog<TfAdjBrightness>(&w, shown, &bitmap);
        showDialog<TfAdjSize>(&w, shown);
        showDialog<TfLightParam>(&w, shown);
        showDialog<TfSetAutoBrowse>(&w, shown);
        showDialog<TfEditProp>(&w, shown);
        showDialog<TfrmAbout>(&w, shown);
        TfCoverRate cover(&w, 50);
        showAndClose(cover, shown);
        w.OnExecDialog = nullptr;
    }
    TMessageBox::SetShower(nullptr);
}

// Every key the program looks up while it is driven.
TTexts TextsLookedUpByTheProgram()
{
    TTexts seen;
    auto recorder = std::make_unique<TVornTranslator>();
    recorder->OnLookup = [&seen](const QString& key, const QString& defaultText) { seen.emplace(key, defaultText); };
    SetTranslator(std::move(recorder));
    DriveTheProgram(TShown());
    SetTranslator(nullptr);
    return seen;
}

const TTexts& ShownTexts()
{
    static const TTexts texts = TextsLookedUpByTheProgram();
    return texts;
}

// The text of a C string literal's body.
QString literalText(const QString& body)
{
    QString text;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) != QLatin1Char('\\') || i + 1 == body.size()) {
            text += body.at(i);
            continue;
        }
        const QChar next = body.at(++i);
        text += next == QLatin1Char('n') ? QChar(10) : next == QLatin1Char('r') ? QChar(13)
              : next == QLatin1Char('t') ? QChar(9) : next;
    }
    return text;
}

// The literals the program's sources (not the command-line tool, whose
// output stays English) hand to the translation calls.
TTexts TextsInTheSources()
{
    const QString literal = QStringLiteral(R"re((?:QStringLiteral|QLatin1String|QString::fromUtf8)?\(?\s*"((?:[^"\\]|\\.)*)"\)?)re");
    const QRegularExpression textCall(QStringLiteral(R"(\bTranslateText\(\s*)") + literal);
    const QRegularExpression keyCall(QStringLiteral(R"(\bTranslateKey\(\s*)") + literal + QStringLiteral(R"(\s*,\s*)") + literal);
    TTexts texts;
    QDirIterator files(QStringLiteral(MIREL_SOURCE_TREE), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/tool/")) || path.contains(QLatin1String("/support/")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (auto it = textCall.globalMatch(source); it.hasNext();) {
            const QString text = literalText(it.next().captured(1));
            texts.emplace(text, text);
        }
        for (auto it = keyCall.globalMatch(source); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            texts.emplace(literalText(match.captured(1)), literalText(match.captured(2)));
        }
    }
    return texts;
}

// A key and text as a table line, ready to be translated.
QString tableLine(const QString& key, const QString& text)
{
    QString escapedKey = key;
    escapedKey.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("="), QLatin1String("\\="));
    QString escapedText = text;
    escapedText.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    for (QString* s : {&escapedKey, &escapedText}) {
        s->replace(QChar(10), QLatin1String("\\n")).replace(QChar(13), QLatin1String("\\r"));
        if (s->endsWith(QLatin1Char(' ')))
            s->replace(s->size() - 1, 1, QLatin1String("\\s"));
    }
    return escapedKey + QLatin1Char('=') + escapedText;
}

QStringList ShippedTables()
{
    return QDir(QStringLiteral(MIREL_TRANSLATION_TABLE_DIR)).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
}

class TranslationCoverage : public ::testing::TestWithParam<QString> {};

// Placeholders a translation has to keep for the program to fill in.
QStringList placeholdersOf(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral(R"(%(?:s|d|\d))"));
    QStringList found;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        found << it.next().captured(0);
    found.sort();
    return found;
}

} // namespace

namespace {

// A translation that marks every text it is asked for, so that a text shown
// without the mark never went through the translator.
const QChar kOpen(0x27E6);
const QChar kClose(0x27E7);

std::unique_ptr<TVornTranslator> MarkingTranslator()
{
    auto translator = std::make_unique<TVornTranslator>();
    TVornTranslator* self = translator.get();
    translator->OnLookup = [self](const QString& key, const QString& defaultText) {
        self->Strings.Add(key, kOpen + defaultText + kClose);
    };
    return translator;
}

// Names, numbers, shortcuts and the like need no translation.
bool needsTranslation(const QString& text)
{
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}"));
    QString plain = text;
    plain.remove(QStringLiteral("Mirel"));
    if (const qsizetype tab = plain.indexOf(QLatin1Char('\t')); tab >= 0)
        plain.truncate(tab);
    return !text.contains(kOpen) && words.match(plain).hasMatch();
}

// Qt's standard dialogs speak the language of Qt's own catalogue, which the
// program installs beside its table.
bool inQtDialog(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (qobject_cast<const QColorDialog*>(widget) || qobject_cast<const QFileDialog*>(widget) ||
            qobject_cast<const QMessageBox*>(widget))
            return true;
    }
    return false;
}

// Every caption, title, heading and hint of Root and the widgets in it
// that was not translated, named by where it shows.
QStringList untranslatedTexts(QWidget* root)
{
    QStringList found;
    const auto check = [&found](const QObject* where, const char* what, const QString& text) {
        if (needsTranslation(text))
            found << QStringLiteral("%1 (%2) %3: \"%4\"")
                         .arg(where->objectName(), QString::fromLatin1(where->metaObject()->className()),
                              QString::fromLatin1(what), text);
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->property("Tag").toInt() < 0 || widget->objectName().startsWith(QLatin1String("qt_")) ||
            inQtDialog(widget))
            continue;
        if (widget->isWindow())
            check(widget, "title", widget->windowTitle());
        check(widget, "hint", widget->toolTip());
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->textFormat() != Qt::RichText)
            check(widget, "text", label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check(widget, "text", button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            check(widget, "title", group->title());
        else if (auto* menu = qobject_cast<QMenu*>(widget))
            check(widget, "title", menu->title());
        if (auto* table = qobject_cast<QTableWidget*>(widget)) {
            for (int column = 0; column < table->columnCount(); ++column) {
                if (const QTableWidgetItem* heading = table->horizontalHeaderItem(column))
                    check(widget, "heading", heading->text());
            }
        }
        for (const QAction* action : widget->actions()) {
            if (action->objectName().startsWith(QLatin1String("miRecent")) || action->isSeparator())
                continue;
            check(action, "caption", action->text());
            check(action, "hint", action->statusTip());
        }
    }
    return found;
}

} // namespace

TEST(ShownTexts, NoShownTextBypassesTheTranslator)
{
    SetTranslator(MarkingTranslator());
    QStringList untranslated;
    TShown shown;
    shown.Window = [&untranslated](QWidget& window) { untranslated << untranslatedTexts(&window); };
    shown.Message = [&untranslated](const QString& text, const QString& caption) {
        for (const QString& shownText : {text, caption}) {
            if (needsTranslation(shownText))
                untranslated << QStringLiteral("message box: \"%1\"").arg(shownText);
        }
    };
    DriveTheProgram(shown);
    SetTranslator(nullptr);
    untranslated.removeDuplicates();
    EXPECT_TRUE(untranslated.isEmpty()) << "shown without the translator:\n"
                                        << untranslated.join(QLatin1Char('\n')).toStdString();
}

TEST(ShownTexts, TheDriveAndTheScanFindTheProgramsTexts)
{
    ASSERT_GE(ShippedTables().size(), 2);
    // A few texts of each kind, so that a broken drive or scan cannot pass
    // the coverage unnoticed.
    const TTexts& shown = ShownTexts();
    for (const char* key : {"miFile", "actOpenDir", "actOpenDir.Hint", "pmiDirTreeColor", "fAdjHue",
                            "gbHue", "lbUnitTip", "fSetAutoBrowse", "&OK", "rsRootName", "EquipMakeShort", "Time Spent"})
        EXPECT_TRUE(shown.count(QString::fromLatin1(key))) << key << " was not looked up while driving the program";
    const TTexts sources = TextsInTheSources();
    for (const char* key : {"Path not found! %s", "Load Error", "NotJpegFormat", "Out of memory", "Shoot"})
        EXPECT_TRUE(sources.count(QString::fromLatin1(key))) << key << " not found in the sources";
}

TEST_P(TranslationCoverage, EveryShownTextHasAnEntry)
{
    const QString path = QStringLiteral(MIREL_TRANSLATION_TABLE_DIR "/") + GetParam();
    TVornTranslator table;
    QString error;
    QStringList problems;
    ASSERT_TRUE(LoadTranslationTable(path, table, &error, &problems)) << error.toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    TTexts texts = TextsInTheSources();
    for (const auto& [key, text] : ShownTexts())
        texts.emplace(key, text);
    QStringList missing;
    QStringList lostPlaceholders;
    for (const auto& [key, text] : texts) {
        const QString translated = table.Lookup(key, QString());
        if (translated.isEmpty())
            missing << tableLine(key, text);
        else if (placeholdersOf(translated) != placeholdersOf(text))
            lostPlaceholders << tableLine(key, translated);
    }
    EXPECT_TRUE(missing.isEmpty()) << GetParam().toStdString() << " has no entry for " << missing.size()
                                   << " shown texts:\n" << missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lostPlaceholders.isEmpty()) << GetParam().toStdString() << " loses the placeholders of:\n"
                                            << lostPlaceholders.join(QLatin1Char('\n')).toStdString();
}

// The letter after '&', lower-cased, or none.
QChar accelerator(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) != QLatin1Char('&'))
            return caption.at(i + 1).toLower();
        ++i;
    }
    return QChar();
}

TEST_P(TranslationCoverage, AltLettersOfAMainMenuDiffer)
{
    auto table = std::make_unique<TVornTranslator>();
    ASSERT_TRUE(LoadTranslationTable(QStringLiteral(MIREL_TRANSLATION_TABLE_DIR "/") + GetParam(), *table));
    SetTranslator(std::move(table));
    QStringList clashes;
    {
        TfMain w(false);
        // The popup menus gather commands of several main menus, whose
        // letters cannot all differ; the menu bar and its menus can.
        QList<QWidget*> menus{w.menuBar()};
        for (const QAction* entry : w.menuBar()->actions()) {
            if (entry->menu())
                menus << entry->menu();
        }
        for (QWidget* menu : menus) {
            std::map<QChar, QString> taken;
            for (const QAction* item : menu->actions()) {
                const QString caption = item->text().section(QLatin1Char('\t'), 0, 0);
                const QChar letter = accelerator(caption);
                if (!item->isVisible() || letter.isNull())
                    continue;
                if (const auto it = taken.find(letter); it != taken.end())
                    clashes << QStringLiteral("%1: \"%2\" and \"%3\"").arg(menu->objectName(), it->second, caption);
                else
                    taken.emplace(letter, caption);
            }
        }
    }
    SetTranslator(nullptr);
    EXPECT_TRUE(clashes.isEmpty()) << GetParam().toStdString() << " gives two items of a main menu one Alt letter:\n"
                                   << clashes.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(ShippedTables, TranslationCoverage, ::testing::ValuesIn(ShippedTables()),
                         [](const ::testing::TestParamInfo<QString>& info) {
                             return QString(info.param).chopped(4).toStdString();
                         });
