// Message boxes of the windows and dialogs: a fixed text and caption with
// an OK button, or a question with OK and Cancel. Tests replace the shower
// and the asker to see what would have been shown without a modal loop. UI
// thread.
#pragma once

#include <functional>

#include <QString>

class QWidget;

class TMessageBox {
public:
    enum TKind { mbError, mbInformation, mbWarning };

    static void Show(QWidget* parent, const QString& text, const QString& caption, TKind kind);

    using TShower = std::function<void(QWidget*, const QString& text, const QString& caption, TKind)>;
    // Replaces how boxes are shown (null restores the real boxes).
    static void SetShower(TShower shower);

    // A question with OK and Cancel and the question icon; true on OK.
    static bool Ask(QWidget* parent, const QString& text, const QString& caption);
    using TAsker = std::function<bool(QWidget*, const QString& text, const QString& caption)>;
    // Replaces how questions are asked (null restores the real boxes).
    static void SetAsker(TAsker asker);
};
