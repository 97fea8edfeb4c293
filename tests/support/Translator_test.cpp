/*
 * Tests the translation support by filling a string table, translating texts and whole forms
 * through it, and reading the widgets back. The fixture installs a new translator before each of
 * its tests and hands out a pointer to that translator's table, so a test adds its entries first,
 * then builds a dialog and passes it to TranslateForm. The installed translator is shared by the
 * free lookup functions, so teardown sets it back to null, and the test that wants none does so
 * itself. The hash table behind the lookups is also tested alone, with its keys forced onto one
 * chain.
 */
#include <memory>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "common/TestSupport.h"
#include "support/HashTable.h"
#include "support/TranslateForm.h"
#include "support/VornTranslator.h"

namespace {

// A small dialog laid out like the hue adjustment dialog.
class TfAdjHue : public QDialog {
    Q_OBJECT
public:
    // The named parts get their object names here because the entries added below are mostly keyed
    // by them. The button btOK is the exception: no entry uses its name, so it can be translated
    // through its text "&OK" alone.
    TfAdjHue()
    {
        setWindowTitle(QStringLiteral("Adjust Hue"));
        auto* layout = new QVBoxLayout(this);
        lbHueTip = new QLabel(QStringLiteral("Hue:"), this);
        lbHueTip->setObjectName(QStringLiteral("lbHueTip"));
        lbHueVal = new QLabel(QStringLiteral("180"), this);
        lbHueVal->setObjectName(QStringLiteral("lbHueVal"));
        // The Tag of -1 marks a label whose text is a value, not a caption. The table later holds
        // entries for both its text and its hint, and the test expects "180" and "value" to
        // survive.
        lbHueVal->setProperty("Tag", -1);
        lbHueVal->setToolTip(QStringLiteral("value"));
        btOK = new QPushButton(QStringLiteral("&OK"), this);
        btOK->setObjectName(QStringLiteral("btOK"));
        ckbPreview = new QCheckBox(QStringLiteral("Preview"), this);
        ckbPreview->setObjectName(QStringLiteral("ckbPreview"));
        gbHue = new QGroupBox(QStringLiteral("Hue"), this);
        gbHue->setObjectName(QStringLiteral("gbHue"));
        actApply = new QAction(QStringLiteral("&Apply"), this);
        actApply->setObjectName(QStringLiteral("actApply"));
        actApply->setStatusTip(QStringLiteral("Apply the hue"));
        menu = new QMenu(QStringLiteral("&Edit"), this);
        menu->setObjectName(QStringLiteral("miEdit"));
        // A separator is a QAction as well, so it gets a name and later an entry, to show that a
        // separator still ends up without text.
        separator = menu->addSeparator();
        separator->setObjectName(QStringLiteral("miSep"));
        // The list type is spelled out because the pointers have different classes and a bare
        // braced list could not settle on one. The action and the menu are left out, as they take
        // no place in the layout.
        for (QWidget* w : std::initializer_list<QWidget*>{lbHueTip, lbHueVal, btOK, ckbPreview, gbHue})
            layout->addWidget(w);
    }
    // Each of these belongs to the dialog, through its parent or its menu, so the pointers hold as
    // long as the dialog does.
    QLabel* lbHueTip;
    QLabel* lbHueVal;
    QPushButton* btOK;
    QCheckBox* ckbPreview;
    QGroupBox* gbHue;
    QAction* actApply;
    QMenu* menu;
    QAction* separator;
};

class TranslatorInstalled : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto tr = std::make_unique<TVornTranslator>();
        // The address is taken before the move, since tr is null afterwards. Moving a unique_ptr
        // does not move the object it owns, so the pointer stays good.
        table = &tr->Strings;
        SetTranslator(std::move(tr));
    }
    void TearDown() override { SetTranslator(nullptr); }
    // Borrowed from the installed translator, and so not to be used once TearDown has replaced it.
    THashTable* table = nullptr;
};

} // namespace

TEST(UnescapeText, Cases)
{
    // The C++ literals double each backslash: "a\\nb" is the four characters a, backslash, n, b,
    // and comes out as three with a line break. \n, \r and \s are turned into characters, an
    // unknown pair such as \t stays as written, and so does a lone backslash at the end. A doubled
    // backslash is consumed as a pair, so in x\\\n the first two give one backslash and the third
    // still joins the n into a line break.
    const struct { const char* in; const char* out; } cases[] = {
        {"a\\nb", "a\nb"},   {"a\\rb", "a\rb"},     {"a\\sb", "a b"},       {"a\\\\nb", "a\\nb"},
        {"a\\tb", "a\\tb"},  {"end\\", "end\\"},    {"\\", "\\"},           {"n", "n"},
        {"", ""},            {"\\n\\n", "\n\n"},    {"x\\\\\\n", "x\\\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(TranslationWithoutTranslator, PassesTextsThrough)
{
    // Set explicitly, so the result does not hang on which tests ran earlier.
    SetTranslator(nullptr);
    EXPECT_EQ(TranslateText(QStringLiteral("&Cancel")), QStringLiteral("&Cancel"));
    EXPECT_EQ(TranslateKey(QStringLiteral("NotJpegFormat"), QStringLiteral("Not a JPEG")), QStringLiteral("Not a JPEG"));
    // An empty key does not give the default but an empty text. A null and an empty QString
    // compare equal, so the check does not tell which of them comes back.
    EXPECT_EQ(TranslateKey(QString(), QStringLiteral("default")), QString());
    TfAdjHue dialog;
    TranslateForm(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Adjust Hue"));
    EXPECT_EQ(dialog.lbHueTip->text(), QStringLiteral("Hue:"));
}

TEST_F(TranslatorInstalled, LookupFallsBackOnMissingAndEmptyValues)
{
    table->Add(QStringLiteral("Time Spent"), QStringLiteral("Zeit"));
    // An empty value counts as no translation: looking up "Blank" gives "Blank" back and not an
    // empty caption.
    table->Add(QStringLiteral("Blank"), QString());
    EXPECT_EQ(TranslateText(QStringLiteral("Time Spent")), QStringLiteral("Zeit"));
    EXPECT_EQ(TranslateText(QStringLiteral("Blank")), QStringLiteral("Blank"));
    EXPECT_EQ(TranslateKey(QStringLiteral("Missing"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    EXPECT_EQ(TranslateKey(QString(), QStringLiteral("dflt")), QString());
    EXPECT_EQ(TranslateText(QStringLiteral("time spent")), QStringLiteral("time spent")) << "keys are case-sensitive";
}

TEST_F(TranslatorInstalled, TranslatesADialogAndLeavesTaggedLabelsAlone)
{
    // The dialog has no object name. Its title is found under its class name, TfAdjHue, without
    // the leading T.
    table->Add(QStringLiteral("fAdjHue"), QStringLiteral("Farbton"));
    table->Add(QStringLiteral("lbHueTip"), QStringLiteral("Farb\\nton\\\\x\\t"));
    table->Add(QStringLiteral("lbHueVal"), QStringLiteral("never"));
    table->Add(QStringLiteral("lbHueVal.Hint"), QStringLiteral("never"));
    // Keyed by the button's text, ampersand included, as there is no entry for btOK.
    table->Add(QStringLiteral("&OK"), QStringLiteral("&Gut"));
    table->Add(QStringLiteral("ckbPreview"), QStringLiteral("Vorschau"));
    table->Add(QStringLiteral("gbHue"), QStringLiteral("Ton\\sA"));
    table->Add(QStringLiteral("actApply"), QStringLiteral("&Anwenden"));
    // The ".Hint" suffix addresses the hint beside the caption; for an action the test finds it in
    // the status tip.
    table->Add(QStringLiteral("actApply.Hint"), QStringLiteral("Farbton anwenden"));
    table->Add(QStringLiteral("miEdit"), QStringLiteral("&Bearbeiten"));
    table->Add(QStringLiteral("miSep"), QStringLiteral("never"));

    TfAdjHue dialog;
    TranslateForm(&dialog);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Farbton"));
    EXPECT_EQ(dialog.lbHueTip->text(), QStringLiteral("Farb\nton\\x\\t"));
    EXPECT_EQ(dialog.lbHueVal->text(), QStringLiteral("180"));
    EXPECT_EQ(dialog.lbHueVal->toolTip(), QStringLiteral("value"));
    EXPECT_EQ(dialog.btOK->text(), QStringLiteral("&Gut"));
    EXPECT_EQ(dialog.ckbPreview->text(), QStringLiteral("Vorschau"));
    EXPECT_EQ(dialog.gbHue->title(), QStringLiteral("Ton A"));
    EXPECT_EQ(dialog.actApply->text(), QStringLiteral("&Anwenden"));
    EXPECT_EQ(dialog.actApply->statusTip(), QStringLiteral("Farbton anwenden"));
    EXPECT_EQ(dialog.menu->title(), QStringLiteral("&Bearbeiten"));
    EXPECT_TRUE(dialog.separator->text().isEmpty());
}

TEST_F(TranslatorInstalled, OnlyTheFormsOwnComponentsAndAFramesOneLevelDeep)
{
    // There are entries even for parts that must stay as they are. An unchanged text then proves
    // that the part was passed over, and not that its key was missing.
    for (const char* key : {"lbOwn", "lbInFrame", "lbInInnerFrame", "frmPreview", "qt_inner", "OK", "Cancel"})
        table->Add(QString::fromLatin1(key), QStringLiteral("translated"));
    QDialog form;
    auto* layout = new QVBoxLayout(&form);
    auto* own = new QLabel(QStringLiteral("own"), &form);
    own->setObjectName(QStringLiteral("lbOwn"));
    auto* frame = new QGroupBox(QStringLiteral("frame"), &form);
    frame->setObjectName(QStringLiteral("frmPreview"));
    // The Frame property opens this box to the translation: the label inside is reached, while the
    // box keeps its own title despite having an entry.
    frame->setProperty("Frame", true);
    auto* inFrame = new QLabel(QStringLiteral("in frame"), frame);
    inFrame->setObjectName(QStringLiteral("lbInFrame"));
    auto* inner = new QWidget(frame);
    inner->setObjectName(QStringLiteral("frmInner"));
    // The inner widget carries the same mark, so its label is left alone because of its depth and
    // not for want of the property.
    inner->setProperty("Frame", true);
    auto* inInner = new QLabel(QStringLiteral("in inner frame"), inner);
    inInner->setObjectName(QStringLiteral("lbInInnerFrame"));
    // Parts a widget makes for itself: unnamed, or named by the library.
    auto* unnamed = new QPushButton(QStringLiteral("OK"), &form);
    auto* internal = new QLabel(QStringLiteral("internal"), &form);
    internal->setObjectName(QStringLiteral("qt_inner"));
    for (QWidget* w : std::initializer_list<QWidget*>{own, frame, unnamed, internal})
        layout->addWidget(w);

    TranslateForm(&form);
    EXPECT_EQ(own->text(), QStringLiteral("translated"));
    EXPECT_EQ(inFrame->text(), QStringLiteral("translated"));
    EXPECT_EQ(frame->title(), QStringLiteral("frame")) << "the frame itself gets nothing";
    EXPECT_EQ(inInner->text(), QStringLiteral("in inner frame")) << "one level deep";
    EXPECT_EQ(unnamed->text(), QStringLiteral("OK"));
    EXPECT_EQ(internal->text(), QStringLiteral("internal"));
}

TEST_F(TranslatorInstalled, FontChangesOnlyWithAFontName)
{
    // A size without a font name must change nothing, so the first pass is expected to leave the
    // dialog's font equal to the copy taken before it.
    Translator()->FontSize = 31;
    TfAdjHue dialog;
    const QFont before = dialog.font();
    TranslateForm(&dialog);
    EXPECT_EQ(dialog.font(), before);

    // With a name set, the size given earlier takes effect too. QFont::family() gives back the
    // requested family, so the check does not need that font installed.
    Translator()->FontName = QStringLiteral("DejaVu Serif");
    TranslateForm(&dialog);
    EXPECT_EQ(dialog.font().family(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(dialog.font().pointSize(), 31);
}

TEST(THashTableTest, FindWalksChainsAndReplaces)
{
    // One bucket puts every key on the same chain.
    THashTable table(1);
    for (int i = 0; i < 100; ++i)
        table.Add(QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i));
    // Adding a key a second time replaces its value, so the count stays at 100 and does not become
    // 101.
    table.Add(QStringLiteral("k5"), QStringLiteral("five"));
    EXPECT_EQ(table.Count(), 100);
    EXPECT_EQ(table.ValueOf(QStringLiteral("k99")), QStringLiteral("v99"));
    EXPECT_EQ(table.ValueOf(QStringLiteral("k5")), QStringLiteral("five"));
    // ValueOf gives an empty text for a key that is not there, here because of the capital K. Find
    // is the call that tells an absent key from an empty value.
    EXPECT_EQ(table.ValueOf(QStringLiteral("K5")), QString());
    EXPECT_FALSE(table.Find(QStringLiteral("absent")));
}

#include "Translator_test.moc"
