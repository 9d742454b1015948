/*
 * Holds the entries offered for resuming and the folder paths the user has ticked; every entry
 * starts ticked. Selection is kept by path, so entries that share a path also share one tick.
 * chosen returns the ticked entries in their original order, and the static helpers shorten a path
 * for display.
 */
#include "terminal/resume_work_choice.h"

#include "core/localized_text.h"

namespace Terminal {

ResumeWorkChoice::ResumeWorkChoice(QList<ResumeWorkEntry> entries) : m_entries(std::move(entries))
{
    for (const ResumeWorkEntry &entry : m_entries)
        m_selected.insert(entry.path);
}

void ResumeWorkChoice::setSelected(const QString &path, bool selected)
{
    if (selected)
        m_selected.insert(path);
    else
        m_selected.remove(path);
}

QString ResumeWorkChoice::resumeButtonText() const
{
    // Compares the number of ticked paths with the number of entries, so duplicate paths among the
    // entries keep this from reading all.
    if (m_selected.size() == m_entries.size())
        return Core::localizedText(QStringLiteral("すべて再開"), QStringLiteral("Resume All"));
    return Core::localizedText(QStringLiteral("{0}件を再開"), QStringLiteral("Resume {0}"),
                               m_selected.size());
}

QList<ResumeWorkEntry> ResumeWorkChoice::chosen() const
{
    QList<ResumeWorkEntry> chosen;
    for (const ResumeWorkEntry &entry : m_entries) {
        if (m_selected.contains(entry.path))
            chosen.append(entry);
    }
    return chosen;
}

QString ResumeWorkChoice::folderName(const QString &path)
{
    // Takes the segment after the last '/'. A path ending in '/' gives an empty segment, and the
    // whole path is used instead.
    const QString name = path.section(QLatin1Char('/'), -1);
    return name.isEmpty() ? path : name;
}

QString ResumeWorkChoice::abbreviatedPath(const QString &path, const QString &home)
{
    if (home.isEmpty() || home == QStringLiteral("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // A slash is required after home, so /home/ab is not shortened under /home/a. Example: with
    // home /home/a, the path /home/a/src becomes ~/src.
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace Terminal
