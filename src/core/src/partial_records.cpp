#include "partial_records.h"

#include "core/logging.h"
#include "core/stale_partials.h"
#include "core/url_path.h"

#include "file_tree.h"
#include "platform/path_codec.h"
#include "platform/private_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>

namespace Core {

namespace {

using Platform::HeldRecordFile;

const QLatin1String partMark(".part-");
// A name has at most 255 bytes; the dot, the mark and the random word take 20 of them.
constexpr qsizetype maxKeptNameBytes = 255 - 20;
// A record holds one path.
constexpr qint64 maxRecordBytes = 64 * 1024;
// A record whose folder cannot be reached (a disk that was taken out) is kept this long,
// for the disk to come back.
constexpr auto unreachableKeep = std::chrono::days(30);
// A few tries at a free record name.
constexpr int recordAttempts = 8;
const QLatin1String pathKey("path");

QString randomWord(int base)
{
    return QString::number(QRandomGenerator::global()->generate64(), base);
}

QString shortened(const QString &name)
{
    QString kept = name;
    while (Platform::PathCodec::encode(kept).size() > maxKeptNameBytes) {
        const bool pair = kept.size() >= 2 && kept.back().isLowSurrogate() &&
                          kept.at(kept.size() - 2).isHighSurrogate();
        kept.chop(pair ? 2 : 1);
    }
    return kept;
}

// The records of the partials in one folder start with this.
QString folderKey(const QString &folder)
{
    const QByteArray digest =
        QCryptographicHash::hash(Platform::PathCodec::encode(folder), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.first(8).toHex()) + QLatin1Char('-');
}

QByteArray recordText(const QString &path)
{
    // Percent-encoded bytes keep a name that is not UTF-8 exactly.
    const QJsonObject record{
        {pathKey, QString::fromLatin1(Platform::PathCodec::encode(path).toPercentEncoding(
                      QByteArrayLiteral("/")))}};
    return QJsonDocument(record).toJson(QJsonDocument::Indented);
}

// The partial a record names, or empty when the record is not one of ours: a hidden
// path of the partials' form in the folder the record's name is for.
QString partialOf(const QByteArray &text, const QString &recordName)
{
    const QJsonObject record = QJsonDocument::fromJson(text).object();
    const QString path = Platform::PathCodec::decode(
        QByteArray::fromPercentEncoding(record.value(pathKey).toString().toLatin1()));
    const std::optional<QString> folder = UrlPath::parentFolder(path);
    if (!path.startsWith(QLatin1Char('/')) || !folder || UrlPath::standardized(path) != path ||
        !PartialRecords::isHiddenName(path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)) ||
        !recordName.startsWith(folderKey(*folder)))
        return {};
    return path;
}

bool isExpired(const HeldRecordFile &record)
{
    const auto keep = std::chrono::duration_cast<std::chrono::seconds>(unreachableKeep).count();
    return QDateTime::currentSecsSinceEpoch() - record.writtenAt() > keep;
}

// Removes the partial of a record nobody holds any more, then the record; a record whose
// partial could not be reached or removed stays for a later try, for a while.
void removePartial(Platform::FileSystem &fileSystem, HeldRecordFile &record, const QString &name)
{
    const QString path = partialOf(record.data(), name);
    if (!path.isEmpty()) {
        const QString folder = *UrlPath::parentFolder(path);
        const bool reachable = FileTree::isFolder(fileSystem, folder);
        const FileTree::WalkError left = reachable && FileTree::exists(fileSystem, path)
                                             ? FileTree::removeTree(fileSystem, path)
                                             : FileTree::WalkError{};
        if ((!reachable || left) && !isExpired(record))
            return;
    }
    if (const int error = record.remove())
        qCInfo(lcFiles) << "could not remove the record of a partial item, errno" << error;
}

} // namespace

PartialRecords::PartialRecords(QString folder) : m_folder(std::move(folder)) {}

QString PartialRecords::standardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Velmora/partials");
}

QString PartialRecords::hiddenName(const QString &name)
{
    return QLatin1Char('.') + shortened(name) + partMark + randomWord(36);
}

bool PartialRecords::isHiddenName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^\\..*\\.part-[0-9a-z]{1,13}$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return form.match(name).hasMatch();
}

std::unique_ptr<HeldRecordFile> PartialRecords::add(const QString &folder,
                                                    const QString &path) const
{
    std::unique_ptr<HeldRecordFile> record;
    int error = Platform::ensurePrivateFolder(m_folder);
    for (int attempt = 0; attempt < recordAttempts && error == 0 && !record; ++attempt) {
        error = HeldRecordFile::create(m_folder, folderKey(folder) + randomWord(16),
                                       recordText(path), record);
        if (error == EEXIST)
            error = 0;
    }
    if (!record)
        qCInfo(lcFiles) << "a partial item goes unrecorded, errno" << error;
    return record;
}

void PartialRecords::removeStale(Platform::FileSystem &fileSystem, const QString &folder) const
{
    removeStaleRecords(fileSystem, folderKey(folder));
}

void PartialRecords::removeAllStale(Platform::FileSystem &fileSystem) const
{
    removeStaleRecords(fileSystem, {});
}

void PartialRecords::removeStaleRecords(Platform::FileSystem &fileSystem,
                                        const QString &prefix) const
{
    const QStringList names =
        QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        // Names with a dot are records a writer had not finished.
        const bool unfinished = name.startsWith(QLatin1Char('.'));
        if (!prefix.isEmpty() && !name.startsWith(prefix))
            continue;
        const std::unique_ptr<HeldRecordFile> record =
            HeldRecordFile::takeOver(m_folder, name, maxRecordBytes);
        if (!record)
            continue;
        if (unfinished)
            (void)record->remove();
        else
            removePartial(fileSystem, *record, name);
    }
}

void removeStalePartials(Platform::FileSystem &fileSystem)
{
    PartialRecords(PartialRecords::standardFolder()).removeAllStale(fileSystem);
}

} // namespace Core
