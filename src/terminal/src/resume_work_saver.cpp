/*
 * Gathers resume work from the open session stores and from windows that have already closed, and
 * writes it to user defaults when the application quits. Stores are held through QPointer, so
 * destroyed ones read as null and are skipped. A closing window's entries wait in m_closedWindows
 * until quit; deactivation clears them and saves only the live stores' work.
 */
#include "terminal/resume_work_saver.h"

#include "core/user_defaults.h"
#include "terminal/session_store.h"

namespace Terminal {

void ResumeWorkSaver::add(TerminalSessionStore *store)
{
    // Destroyed stores read as null and are pruned here. A store is added at most once.
    m_stores.removeIf([](const QPointer<TerminalSessionStore> &known) { return !known; });
    if (store && !m_stores.contains(store))
        m_stores.append(store);
}

QList<TerminalSessionStore *> ResumeWorkSaver::liveStores() const
{
    QList<TerminalSessionStore *> live;
    for (const QPointer<TerminalSessionStore> &store : m_stores) {
        if (store)
            live.append(store);
    }
    return live;
}

void ResumeWorkSaver::storeClosing(TerminalSessionStore &store)
{
    // The final capture runs before the entries are copied, so the copy holds the store's last
    // state.
    store.captureFinalResumeWork();
    m_closedWindows += store.resumeWork().values();
    m_stores.removeAll(&store);
}

void ResumeWorkSaver::applicationDeactivated()
{
    // With no extra entries, save writes only the live stores' work, or removes the key when there
    // is none.
    m_closedWindows.clear();
    save({});
}

void ResumeWorkSaver::applicationQuitting()
{
    for (TerminalSessionStore *store : liveStores())
        store->captureFinalResumeWork();
    // The flush is requested explicitly because the application is about to exit. Its result is
    // ignored.
    save(m_closedWindows);
    (void)m_defaults.flush();
}

// Two windows may hold a shell for the same folder; the first one listed is kept.
void ResumeWorkSaver::save(const QList<ResumeWorkEntry> &extra)
{
    QList<ResumeWorkEntry> entries;
    QSet<QString> folders;
    const auto keep = [&](const ResumeWorkEntry &entry) {
        if (!folders.contains(entry.path)) {
            folders.insert(entry.path);
            entries.append(entry);
        }
    };
    for (const TerminalSessionStore *store : liveStores()) {
        for (const ResumeWorkEntry &entry : store->resumeWork())
            keep(entry);
    }
    for (const ResumeWorkEntry &entry : extra)
        keep(entry);
    ResumeWork::saveAll(entries, m_defaults);
}

} // namespace Terminal
