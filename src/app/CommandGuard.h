// The one boundary every user command of the main window runs behind
// (actions, menu items, timers, drops, selections): an exception that leaves
// a command becomes the error box of the program (the exception's message,
// the program's title as caption) instead of ending the program in the event
// loop. The command itself decides what it changed before it threw; the
// guard only keeps the program running. UI thread.
#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QString>
#include <QWidget>

// Runs Command; an exception out of it is shown over Window.
void RunGuarded(QWidget* window, const std::function<void()>& command);

// The text the error box shows for an exception message: a sentence ends
// with a full stop.
QString GuardedErrorText(const QString& message);

// Connects Signal of Sender to Command, run behind the guard over Window.
template <typename TSender, typename TSignal, typename TCommand>
QMetaObject::Connection ConnectGuarded(TSender* sender, TSignal signal, QWidget* window, TCommand command)
{
    return QObject::connect(sender, signal, window,
                            [window, command = std::move(command)] { RunGuarded(window, command); });
}
