#pragma once

#include "terminal/resume_work.h"

#include <QList>
#include <QSet>
#include <QString>

namespace Terminal {

// What the resume panel decides: which saved jobs are ticked (all at first), what the
// resume button says and whether it can be pressed, and how each folder is shown. The
// panel widget only shows it.
class ResumeWorkChoice
{
public:
    explicit ResumeWorkChoice(QList<ResumeWorkEntry> entries);

    const QList<ResumeWorkEntry> &entries() const { return m_entries; }
    bool isSelected(const QString &path) const { return m_selected.contains(path); }
    void setSelected(const QString &path, bool selected);

    // "Resume All" while every entry is ticked, else "Resume {n}".
    QString resumeButtonText() const;
    bool canResume() const { return !m_selected.isEmpty(); }
    // The ticked entries in the order they were offered.
    QList<ResumeWorkEntry> chosen() const;

    // The folder's name: its last component, or the whole path when that is empty.
    static QString folderName(const QString &path);
    // The path with the home folder written as "~".
    static QString abbreviatedPath(const QString &path, const QString &home);

private:
    QList<ResumeWorkEntry> m_entries;
    QSet<QString> m_selected;
};

} // namespace Terminal
