// The fixture every journey starts from: a private folder of picture
// folders, a settings file of its own, the real main window started as the
// program starts it, and a TUser at it. What the user sees is read back
// through the helpers at the end.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/fMain.h"
#include "journeys/User.h"

class QAction;
class QMenu;

// A hash of a bitmap's size and pixels: equal for what shows the same.
std::size_t PixelHash(const TBitmap& bitmap);
// The menu's item of that object name, looked for in its sub-menus too;
// null when there is none.
QAction* MenuItemNamed(QMenu* menu, const char* name);

class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Folder Relative below the fixture's root (made with its parents),
    // holding the given pictures of tests/data under their own names or
    // as "name=source".
    QString MakeFolder(const QString& relative, const QStringList& pictures = {});
    // Path below the fixture's root.
    QString Path(const QString& relative) const;
    void WriteIni(const QByteArray& text);

    // Starts the window with Arguments, shows it, makes it the active
    // window (as the window manager does) and waits until start-up is over.
    TfMain& Start(const QStringList& arguments = {});
    // The same, with Prepare run on the window before it shows (a volume
    // source of the test's own, say).
    TfMain& StartWith(const QStringList& arguments, const std::function<void(TfMain&)>& prepare);
    // Closes the window as a person does and waits until it is gone.
    void Close();

    TfMain& W() { return *FWindow; }
    TUser& User() { return *FUser; }

    // What the user sees.
    QStringList Listed() const; // captions of the thumbnail list, in order
    QString Selected() const; // caption of the selected thumbnail, or empty
    QStringList SelectedAll() const; // captions of every selected thumbnail, in order
    QString ShownFile() const; // the picture the picture area shows, or empty
    QString ErrorText() const; // the load error in the picture area, or empty
    QString TreePath() const; // path of the tree's selected node
    QString Panel(int index) const;

    QTemporaryDir Root;
    QString Ini;

private:
    std::unique_ptr<TfMain> FWindow;
    std::unique_ptr<TUser> FUser;
};
