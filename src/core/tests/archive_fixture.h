#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>

// Archives written and read by the tests with libarchive itself, hostile ones included.
namespace ArchiveFixture {

// One entry of an archive as the test writes or reads it.
struct Entry
{
    mode_t type = AE_IFREG;
    QByteArray data; // the contents of a file, the target of a link
    mode_t permissions = 0644;
    qint64 zeros = 0;         // zero bytes written after `data`, for large files
    QByteArray hardLink = {}; // the entry a hard link stands for
};
using Entries = QMap<QByteArray, Entry>;
using EntryList = QList<QPair<QByteArray, Entry>>;

inline Entry fileEntry(const QByteArray &data, mode_t permissions = 0644)
{
    return {AE_IFREG, data, permissions};
}

inline Entry linkEntry(const QByteArray &target)
{
    return {AE_IFLNK, target, 0777};
}

inline Entry zerosEntry(qint64 count)
{
    return {AE_IFREG, {}, 0644, count};
}

inline Entry hardLinkEntry(const QByteArray &target)
{
    return {AE_IFREG, {}, 0644, 0, target};
}

inline Entries readZip(const QString &path)
{
    Entries entries;
    archive *reader = archive_read_new();
    archive_read_support_format_zip(reader);
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 65536) !=
        ARCHIVE_OK) {
        archive_read_free(reader);
        return entries;
    }
    archive_entry *entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        Entry e;
        e.type = archive_entry_filetype(entry);
        e.permissions = archive_entry_perm(entry);
        if (e.type == AE_IFLNK) {
            e.data = archive_entry_symlink(entry);
        } else {
            char block[65536];
            for (la_ssize_t got; (got = archive_read_data(reader, block, sizeof block)) > 0;)
                e.data.append(block, got);
        }
        entries.insert(archive_entry_pathname(entry), e);
    }
    archive_read_free(reader);
    return entries;
}

// Writes the entries in the format and with the compression filter named as libarchive
// names them ("zip", "pax"; "gzip", "bzip2"), with the writer options given.
inline void writeArchive(const QString &path, const EntryList &entries, const char *format = "zip",
                         const char *filter = nullptr, const char *options = nullptr)
{
    archive *writer = archive_write_new();
    archive_write_set_format_by_name(writer, format);
    if (filter)
        archive_write_add_filter_by_name(writer, filter);
    if (options)
        archive_write_set_options(writer, options);
    archive_write_open_filename(writer, QFile::encodeName(path).constData());
    const QByteArray zeros(1 << 20, '\0');
    for (const auto &[name, e] : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_copy_pathname(entry, name.constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.permissions);
        if (e.type == AE_IFLNK)
            archive_entry_copy_symlink(entry, e.data.constData());
        else if (!e.hardLink.isEmpty())
            archive_entry_copy_hardlink(entry, e.hardLink.constData());
        else if (e.type == AE_IFREG)
            archive_entry_set_size(entry, e.data.size() + e.zeros);
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG) {
            archive_write_data(writer, e.data.constData(), size_t(e.data.size()));
            for (qint64 left = e.zeros; left > 0; left -= zeros.size())
                archive_write_data(writer, zeros.constData(), size_t(qMin(left, zeros.size())));
        }
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

inline void writeZip(const QString &path, const EntryList &entries)
{
    writeArchive(path, entries);
}

// Every entry in `folder`, hidden ones included, by name.
inline QStringList everything(const QString &folder)
{
    QStringList found;
    QDir dir(folder);
    for (const QFileInfo &info :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        found.append(info.fileName());
    found.sort();
    return found;
}

} // namespace ArchiveFixture
