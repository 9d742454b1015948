#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace Tools {

// One file's suggestion of "Rename and File from Contents": the dated name read from
// its contents and the folder to file it in, carried from the reading step through the
// user's review to applying. A value; the sheet's model holds the list.
struct RenameProposal
{
    QString path;        // the file the proposal is for
    QString newName;     // one path component
    QString destination; // relative to the chosen root, "/" between folders; empty: stays
    bool enabled = false;
    bool dateFromContent = false; // false: the date is the file's creation date
    bool needsAttention = false;  // no usable date or title: the file keeps its name
    // The file held a picture or scan that went unread: text recognition is not installed.
    bool recognitionMissing = false;

    // The proposal's identity: its file's path.
    const QString &id() const { return path; }
    // The file's current name, the last component of its path.
    QString currentName() const;
    // A proposal that keeps the file as it is: its own name, no destination, disabled.
    static RenameProposal needingAttention(const QString &path);

    bool operator==(const RenameProposal &) const = default;
};

// The name with an underscore and the counter before its extension: "a.pdf" and 2 give
// "a_2.pdf", "memo" and 1 "memo_1", "backup.tar.gz" and 1 "backup.tar_1.gz". A name
// whose only full stop is its first character (".profile") has no extension.
QString uniqueName(const QString &name, int index);

// Keeps the enabled proposals' new names apart from each other and from the names in
// the folder (`existingNames`), comparing names in composed form. A file that one of
// the proposals renames frees its current name. A clashing name gets the first free
// counter of uniqueName, counted on the name as proposed. Disabled proposals and those
// needing attention are left as they are and block nothing. Same length and order.
QList<RenameProposal> makeNamesUnique(QList<RenameProposal> proposals,
                                      const QSet<QString> &existingNames);

} // namespace Tools
