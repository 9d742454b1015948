#pragma once

#include <QString>

#include <functional>

class QObject;

namespace Browser {

// The application's one preview window as a browser uses it: whether it is on screen,
// showing an item (for the browser that asks), closing it, and moving it along with the
// asking browser's selection. Any of them may be empty: there is no preview then.
struct QuickLookPort
{
    std::function<bool()> isVisible;
    std::function<void(const QString &path, const QObject *requester)> show;
    std::function<void()> close;
    std::function<void(const QString &path, const QObject *requester)> follow;
};

} // namespace Browser
