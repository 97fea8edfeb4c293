// TfOpenAs: the "Open With" dialog — the applications registered for a
// file's content type (the default one selected), OK and Cancel. RunOpenAs
// shows it for one file and starts the chosen application on it. Created per
// use and shown modally; UI thread.
#pragma once

#include <functional>

#include <QDialog>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

class TfOpenAs : public QDialog {
    Q_OBJECT
public:
    TfOpenAs(const QString& path, QWidget* owner = nullptr);

    // The chosen application's desktop id, or empty.
    QString SelectedAppId() const;
    // Selects the application of that id; false when it is not listed.
    bool SelectApp(const QString& appId);

    QLabel* lbPrompt = nullptr;
    QListWidget* lbApps = nullptr;
    QPushButton* btOK = nullptr;
    QPushButton* btCancel = nullptr;
};

// Shows the dialog for Path through Runner (its own exec when empty) and
// starts the chosen application on it. False when cancelled; when the start
// fails, also false with the reason in Error.
bool RunOpenAs(
    const QString& path, QWidget* owner, const std::function<int(QDialog&)>& runner, QString* error = nullptr);
