#pragma once

#include "app/terminal_activity.h"

#include <QList>
#include <QString>

#include <optional>

namespace Core {
class UserDefaults;
}

namespace App {

// What the application asks before it quits while programs run in its terminals:
// quitting ends them with their shells, and an editor holding unsaved text loses it.
// The question names each program and the folder it runs in. Whoever asks shows it with
// Quit, Cancel and "Don't ask again", which a Quit makes stick.
struct QuitQuestion
{
    QString title;
    QString text;
    QString programs; // one line a program, each name and folder isolated

    // None when no program runs, or when the user chose not to be asked again.
    static std::optional<QuitQuestion> about(const QList<RunningProgram> &programs,
                                             const Core::UserDefaults &defaults);
    static QString quitButton();
    static QString cancelButton();
    static QString dontAskAgain();
    // The user ticked "Don't ask again" and quit.
    static void stopAsking(Core::UserDefaults &defaults);

    friend bool operator==(const QuitQuestion &, const QuitQuestion &) = default;
};

} // namespace App
