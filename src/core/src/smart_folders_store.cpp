/*
 * Keeps the smart folders in memory and persists them as encoded JSON under one defaults key.
 * Loading happens once, in the constructor; add and remove change the list, emit foldersChanged
 * and save at once, while setFolders replaces and emits without saving.
 */
#include "core/smart_folders_store.h"

#include "core/user_defaults.h"

namespace Core {

SmartFoldersStore::SmartFoldersStore(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
    const QString key = QString::fromLatin1(storageKey);
    // When the stored data does not decode, the store starts empty and the key goes to keepAside.
    if (auto folders = SmartFolder::decode(m_defaults.data(key)))
        m_folders = std::move(*folders);
    else
        m_defaults.keepAside(key);
}

void SmartFoldersStore::setFolders(const QList<SmartFolder> &folders)
{
    if (folders == m_folders)
        return;
    m_folders = folders;
    Q_EMIT foldersChanged();
}

std::optional<SmartFolder> SmartFoldersStore::add(const QString &name, const QString &query,
                                                  const QString &scopePath)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedQuery = query.trimmed();
    // Names or queries that are blank after trimming add nothing; the scope path is stored
    // untrimmed.
    if (trimmedName.isEmpty() || trimmedQuery.isEmpty())
        return std::nullopt;
    SmartFolder folder{QUuid::createUuid(), trimmedName, trimmedQuery, scopePath};
    m_folders.append(folder);
    Q_EMIT foldersChanged();
    save();
    return folder;
}

void SmartFoldersStore::remove(const QUuid &id)
{
    const qsizetype removed =
        m_folders.removeIf([&](const SmartFolder &folder) { return folder.id == id; });
    if (removed == 0)
        return;
    Q_EMIT foldersChanged();
    save();
}

void SmartFoldersStore::save()
{
    m_defaults.setValue(QString::fromLatin1(storageKey), SmartFolder::encode(m_folders));
}

} // namespace Core
