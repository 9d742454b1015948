#include "partial_records.h"

#include "core/logging.h"
#include "core/stale_partials.h"
#include "core/url_path.h"

#include "file_tree.h"
#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "platform/private_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <chrono>

namespace Core {

namespace {

using Platform::HeldRecordFile;

const QLatin1String partMark(".part-");
// A name has at most 255 bytes; the dot, the mark and the random word take 20 of them.
constexpr qsizetype maxKeptNameBytes = 255 - 20;
// A record whose folder cannot be reached (a disk that was taken out) is kept this long,
// for the disk to come back.
constexpr auto unreachableKeep = std::chrono::days(30);
// The note of a folder that has had no partial for this long goes.
constexpr auto unusedPlaceKeep = std::chrono::days(1);
constexpr qsizetype folderKeyLength = 16;
const QLatin1String folderField("folder");

QString randomWord(int base)
{
    return QString::number(QRandomGenerator::global()->generate64(), base);
}

QString shortened(const QString &name, qsizetype maxBytes)
{
    QString kept = name;
    while (Platform::PathCodec::encode(kept).size() > maxBytes) {
        const bool pair = kept.size() >= 2 && kept.back().isLowSurrogate() &&
                          kept.at(kept.size() - 2).isHighSurrogate();
        kept.chop(pair ? 2 : 1);
    }
    return kept;
}

// Names the notes of a folder and begins the names of its records.
QString folderKey(const QString &folder)
{
    const QByteArray digest =
        QCryptographicHash::hash(Platform::PathCodec::encode(folder), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.first(folderKeyLength / 2).toHex());
}

// The random word at the end of a partial's name.
QString tokenOf(const QString &partialName)
{
    return partialName.mid(partialName.lastIndexOf(partMark) + partMark.size());
}

// A record's name: the folder's key, the partial's word and, when it is known, the
// file system the partial is made on. Records of older versions have no file system.
QString recordName(const QString &key, const QString &token, std::optional<dev_t> device)
{
    QString name = key + QLatin1Char('-') + token;
    if (device)
        name += QLatin1Char('-') + QString::number(quint64(*device), 16);
    return name;
}

// The word and the file system of a record's name after its folder key.
std::pair<QString, std::optional<dev_t>> recordParts(const QString &afterKey)
{
    const QString token = afterKey.section(QLatin1Char('-'), 0, 0);
    bool isNumber = false;
    const quint64 device = afterKey.section(QLatin1Char('-'), 1, 1).toULongLong(&isNumber, 16);
    if (!isNumber)
        return {token, std::nullopt};
    return {token, dev_t(device)};
}

QByteArray placeText(const QString &folder)
{
    // Percent-encoded bytes keep a name that is not UTF-8 exactly.
    const QJsonObject place{
        {folderField, QString::fromLatin1(Platform::PathCodec::encode(folder).toPercentEncoding(
                          QByteArrayLiteral("/")))}};
    return QJsonDocument(place).toJson(QJsonDocument::Indented);
}

bool isOlderThan(qint64 secondsSinceEpoch, std::chrono::seconds age)
{
    return QDateTime::currentSecsSinceEpoch() - secondsSinceEpoch > age.count();
}

// The names in a folder, read through the file system so that any name is kept exactly.
QStringList entriesOf(Platform::FileSystem &fileSystem, const QString &folder)
{
    const Platform::Result<Platform::Directory> directory = fileSystem.openDirectory(folder);
    if (!directory)
        return {};
    const Platform::Result<Platform::DirectoryNames> names = fileSystem.readDirectory(*directory);
    if (!names)
        return {};
    QStringList entries;
    for (const QByteArray &name : *names)
        entries.append(Platform::PathCodec::decode(name));
    return entries;
}

} // namespace

PartialRecords::PartialRecords(QString folder) : m_folder(std::move(folder)) {}

QString PartialRecords::standardFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Velmora/partials");
}

QString PartialRecords::newToken()
{
    return randomWord(36);
}

QString PartialRecords::hiddenName(const QString &name, const QString &token, int repeat)
{
    const QString number = repeat > 0 ? QLatin1Char('-') + QString::number(repeat) : QString();
    return QLatin1Char('.') + shortened(name, maxKeptNameBytes - number.size()) + number +
           partMark + token;
}

bool PartialRecords::isHiddenName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral("^\\..*\\.part-[0-9a-z]{1,13}$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    return form.match(name).hasMatch();
}

QString PartialRecords::placesFolder() const
{
    return m_folder + QStringLiteral("/folders");
}

// The record first, then the folder's note, so that a sweep that removed the note of a
// folder without records meanwhile is made good.
std::unique_ptr<HeldRecordFile>
PartialRecords::add(const QString &folder, std::optional<dev_t> device, const QString &token) const
{
    const QString key = folderKey(folder);
    std::unique_ptr<HeldRecordFile> record;
    Platform::Result<void> done = Platform::ensurePrivateFolder(m_folder);
    if (done) {
        auto made = HeldRecordFile::create(m_folder, recordName(key, token, device));
        if (made)
            record = std::move(*made);
        else
            done = Platform::Unexpected{made.error()};
    }
    if (done && !QFileInfo::exists(placesFolder() + QLatin1Char('/') + key)) {
        done = Platform::ensurePrivateFolder(placesFolder());
        if (done)
            done = Platform::writePrivateFile(placesFolder(), key, placeText(folder));
    }
    if (done)
        return record;
    qCInfo(lcFiles) << "a partial item goes unrecorded, errno" << done.error().code;
    if (record)
        (void)record->remove();
    return nullptr;
}

std::optional<QString> PartialRecords::placeOf(const QString &key) const
{
    QFile file(placesFolder() + QLatin1Char('/') + key);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject place = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    const QString folder = Platform::PathCodec::decode(
        QByteArray::fromPercentEncoding(place.value(folderField).toString().toLatin1()));
    if (!folder.startsWith(QLatin1Char('/')) || folderKey(folder) != key)
        return std::nullopt;
    return folder;
}

void PartialRecords::removeStale(Platform::FileSystem &fileSystem, const QString &folder) const
{
    removeStaleRecords(fileSystem, folderKey(folder) + QLatin1Char('-'));
}

void PartialRecords::removeAllStale(Platform::FileSystem &fileSystem) const
{
    removeStaleRecords(fileSystem, {});
    removeUnusedPlaces();
}

void PartialRecords::removeStaleRecords(Platform::FileSystem &fileSystem,
                                        const QString &prefix) const
{
    const QStringList names =
        QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!prefix.isEmpty() && !name.startsWith(prefix))
            continue;
        const std::unique_ptr<HeldRecordFile> record = HeldRecordFile::takeOver(m_folder, name);
        if (!record)
            continue;
        // A name with a dot is a record its writer had not finished: it names nothing yet.
        if (name.startsWith(QLatin1Char('.')) || removePartial(fileSystem, name, *record))
            (void)record->remove();
    }
}

// Removes the partial a record nobody holds any more names; false when the record is to
// stay for a later try, because its folder is away or its partial could not be removed.
// Only an entry of the partials' form that ends in the record's word, in the folder the
// record is for, is removed. A folder on another file system than the partial was made
// on may be the empty mount point of the disk that holds the partial, while the disk is
// away: finding nothing there says nothing, and the record waits. The disk may come back
// under another device number; its partial is then found and removed all the same.
bool PartialRecords::removePartial(Platform::FileSystem &fileSystem, const QString &name,
                                   const HeldRecordFile &record) const
{
    if (name.size() <= folderKeyLength + 1 || name.at(folderKeyLength) != QLatin1Char('-'))
        return true;
    const auto [token, madeOn] = recordParts(name.mid(folderKeyLength + 1));
    const std::optional<QString> folder = placeOf(name.left(folderKeyLength));
    if (!folder)
        return true;
    const bool keep = !isOlderThan(record.madeAt(), unreachableKeep);
    const Platform::Result<Platform::EntryStatus> status =
        fileSystem.status(*folder, Platform::Links::DontFollow);
    if (!status || !status->isDirectory())
        return !keep;
    bool found = false;
    bool left = false;
    for (const QString &entry : entriesOf(fileSystem, *folder)) {
        if (!isHiddenName(entry) || tokenOf(entry) != token)
            continue;
        found = true;
        left = bool(FileTree::removeTree(fileSystem, UrlPath::childPath(*folder, entry))) || left;
    }
    const bool sameFileSystem = madeOn && *madeOn == status->device;
    return (!left && (found || sameFileSystem)) || !keep;
}

void PartialRecords::removeUnusedPlaces() const
{
    QSet<QString> used;
    for (const QString &name : QDir(m_folder).entryList(QDir::Files | QDir::NoDotAndDotDot))
        used.insert(name.left(folderKeyLength));
    const QFileInfoList places = QDir(placesFolder()).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &place : places) {
        if (!used.contains(place.fileName()) &&
            isOlderThan(place.lastModified().toSecsSinceEpoch(), unusedPlaceKeep))
            QFile::remove(place.filePath());
    }
}

void removeStalePartials(Platform::FileSystem &fileSystem)
{
    PartialRecords(PartialRecords::standardFolder()).removeAllStale(fileSystem);
}

} // namespace Core
