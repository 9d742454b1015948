#pragma once

#include "core/smart_folder.h"

#include <QObject>

namespace Core {

class UserDefaults;

// The saved searches, oldest first, stored as JSON data under "smartFolders" after
// every change. The browser adds one when the user saves a search; the sidebar lists,
// runs and removes them. Made once at start-up and handed to every window.
class SmartFoldersStore : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *storageKey = "smartFolders";

    // Loads the stored list; data that does not decode leaves the list empty and is
    // kept aside in the settings (UserDefaults::keepAside) before the next save replaces
    // it, so that one damaged entry does not silently take every saved search with it.
    explicit SmartFoldersStore(UserDefaults &defaults, QObject *parent = nullptr);

    const QList<SmartFolder> &folders() const { return m_folders; }
    // Replaces the list; callers call save() afterwards.
    void setFolders(const QList<SmartFolder> &folders);

    // Saves a search under a name. Name and query are trimmed; when either is then
    // empty nothing is added. Returns the new smart folder.
    std::optional<SmartFolder> add(const QString &name, const QString &query,
                                   const QString &scopePath);
    // Removes every smart folder with the id, keeping the order of the rest.
    void remove(const QUuid &id);

    void save();

Q_SIGNALS:
    void foldersChanged();

private:
    UserDefaults &m_defaults;
    QList<SmartFolder> m_folders;
};

} // namespace Core
