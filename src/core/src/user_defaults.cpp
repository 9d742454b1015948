#include "core/user_defaults.h"

#include "core/logging.h"
#include "platform/file_system.h"
#include "platform/private_file.h"
#include "platform/small_file.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <utility>

namespace Core {
namespace {

using namespace std::chrono_literals;

// Changes come in bursts (a resized pane, a dragged slider); one write per burst.
constexpr auto saveDelay = 300ms;

QString kindName(UserDefaults::Kind kind)
{
    switch (kind) {
    case UserDefaults::Kind::Boolean:
        return QStringLiteral("bool");
    case UserDefaults::Kind::Integer:
        return QStringLiteral("int");
    case UserDefaults::Kind::Real:
        return QStringLiteral("real");
    case UserDefaults::Kind::Text:
        return QStringLiteral("text");
    case UserDefaults::Kind::Array:
        return QStringLiteral("array");
    case UserDefaults::Kind::Dictionary:
        return QStringLiteral("dict");
    case UserDefaults::Kind::Data:
        return QStringLiteral("data");
    }
    return {};
}

QJsonObject encodeEntry(const QVariant &value)
{
    const auto kind = UserDefaults::kindOf(value);
    QJsonValue encoded;
    switch (*kind) {
    case UserDefaults::Kind::Boolean:
        encoded = value.toBool();
        break;
    case UserDefaults::Kind::Integer:
        encoded = value.toLongLong();
        break;
    case UserDefaults::Kind::Real:
        encoded = value.toDouble();
        break;
    case UserDefaults::Kind::Text:
        encoded = value.toString();
        break;
    case UserDefaults::Kind::Array:
        encoded = QJsonArray::fromVariantList(value.toList());
        break;
    case UserDefaults::Kind::Dictionary:
        encoded = QJsonObject::fromVariantMap(value.toMap());
        break;
    case UserDefaults::Kind::Data:
        encoded = QString::fromLatin1(value.toByteArray().toBase64());
        break;
    }
    return QJsonObject{{QStringLiteral("type"), kindName(*kind)},
                       {QStringLiteral("value"), encoded}};
}

std::optional<QVariant> decodeEntry(const QJsonValue &entry)
{
    const QJsonObject object = entry.toObject();
    const QString type = object.value(QStringLiteral("type")).toString();
    const QJsonValue v = object.value(QStringLiteral("value"));
    if (type == QLatin1String("bool") && v.isBool())
        return QVariant(v.toBool());
    if (type == QLatin1String("int") && v.isDouble())
        return QVariant(qint64(v.toInteger()));
    if (type == QLatin1String("real") && v.isDouble())
        return QVariant(v.toDouble());
    if (type == QLatin1String("text") && v.isString())
        return QVariant(v.toString());
    if (type == QLatin1String("array") && v.isArray())
        return QVariant(v.toArray().toVariantList());
    if (type == QLatin1String("dict") && v.isObject())
        return QVariant(v.toObject().toVariantMap());
    if (type == QLatin1String("data") && v.isString())
        return QVariant(QByteArray::fromBase64(v.toString().toLatin1()));
    return std::nullopt;
}

QVariant normalized(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong:
        return QVariant(value.toLongLong());
    case QMetaType::Float:
        return QVariant(value.toDouble());
    case QMetaType::QStringList:
        return QVariant(value.toList());
    case QMetaType::QVariantHash:
        return QVariant(value.toMap());
    default:
        return value;
    }
}

constexpr QFileDevice::Permissions ownerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerOnlyFolder = ownerOnlyFile | QFileDevice::ExeOwner;

// Qt adds the "User" bits for the current user; only owner, group and other count here.
QFileDevice::Permissions modeOf(const QString &path)
{
    constexpr QFileDevice::Permissions userBits =
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    return QFile::permissions(path) & ~userBits;
}

// The settings hold private text (resumed screens, recent paths), so the file must
// never be readable by others, not even for a moment. New folders (those above it too)
// are made 0700 and a new file 0600 as they are created; an existing file is narrowed to
// 0600 before new content goes in. The save then writes a temporary file that QSaveFile
// creates 0600 because the target exists, and renames it over the target.
enum class Prepared
{
    Failed,
    Existing,
    Created
};

Prepared preparePrivateFile(const QString &filePath)
{
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath();
    if (!QDir(folder).exists()) {
        if (!Platform::makeMissingFolders(folder))
            return Prepared::Failed;
    } else if (modeOf(folder) != ownerOnlyFolder) {
        QFile::setPermissions(folder, ownerOnlyFolder);
    }
    QFile file(filePath);
    if (!file.exists()) {
        return file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnlyFile)
                   ? Prepared::Created
                   : Prepared::Failed;
    }
    const bool narrowed =
        modeOf(filePath) == ownerOnlyFile || QFile::setPermissions(filePath, ownerOnlyFile);
    return narrowed ? Prepared::Existing : Prepared::Failed;
}

// No settings come near this; a file that does is not ours.
constexpr qint64 largestSettingsFile = qint64(64) << 20;

// The settings file's bytes, or none when there is none or it cannot be read. What is
// no regular file (a FIFO would hold the start until a writer came, a link to a device
// would read for ever) or larger than any settings reads as empty, which is no settings
// and so is kept aside.
std::optional<QByteArray> settingsFileContent(Platform::Result<QByteArray> content)
{
    if (content)
        return std::move(*content);
    const int error = content.error().code;
    if (error == EINVAL || error == EFBIG)
        return QByteArray();
    if (error != ENOENT)
        qCWarning(lcSettings) << "cannot read settings file:" << content.error().message;
    return std::nullopt;
}

// The values of the settings file's content. Content that cannot be parsed is no
// settings: the file is moved aside for the user instead of being replaced on the next
// save, and no values come of it.
UserDefaults::Stored decodeSettings(const QString &filePath,
                                    const std::optional<QByteArray> &content)
{
    UserDefaults::Stored stored;
    if (!content)
        return stored;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*content, &error);
    // A document without its table of values (another program's file, or one cut short
    // by hand) holds nothing this program can read back, so it is kept as well.
    const QJsonValue valuesEntry = document.object().value(QStringLiteral("values"));
    const QJsonObject values = valuesEntry.toObject();
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !valuesEntry.isObject()) {
        const QString aside =
            filePath + QStringLiteral(".broken-") +
            QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
        // It holds what the settings held, so it stays as private as they are, whatever
        // mode the damaged file had.
        if (QFile::rename(filePath, aside) && QFileInfo(aside).isFile() &&
            !QFileInfo(aside).isSymLink())
            QFile::setPermissions(aside, ownerOnlyFile);
        qCWarning(lcSettings) << "settings file was unreadable; kept aside as" << aside;
        return stored;
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (auto decoded = decodeEntry(it.value()))
            stored.values.insert(it.key(), *decoded);
    }
    return stored;
}

} // namespace

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : UserDefaults(
          filePath, [filePath](const QByteArray &content) { return writeFile(filePath, content); },
          parent)
{
}

UserDefaults::UserDefaults(const QString &filePath, Reading reading, QObject *parent)
    : UserDefaults(
          filePath, [filePath](const QByteArray &content) { return writeFile(filePath, content); },
          parent, reading)
{
}

UserDefaults::UserDefaults(const QString &filePath, BackgroundSaver::Write write, QObject *parent)
    : UserDefaults(filePath, std::move(write), parent, Reading::AtOnce)
{
}

UserDefaults::UserDefaults(const QString &filePath, BackgroundSaver::Write write, QObject *parent,
                           Reading reading)
    : QObject(parent), m_filePath(filePath), m_read(reading == Reading::AtOnce),
      m_saver(std::move(write), this, filePath)
{
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelay);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { save(); });
    if (auto *app = QCoreApplication::instance())
        // Handed to the saver without waiting for the disk: what is still unwritten when
        // the application ends is written by a writer that outlives it. An unread store
        // writes nothing over the file it never read.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_dirty && m_read)
                save();
        });
    if (m_read)
        load();
}

UserDefaults::~UserDefaults()
{
    flush();
}

QString UserDefaults::standardFilePath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config + QStringLiteral("/Velmora/settings.json");
}

UserDefaults &UserDefaults::standard()
{
    static UserDefaults *defaults =
        new UserDefaults(standardFilePath(), Reading::Later, QCoreApplication::instance());
    return *defaults;
}

std::optional<UserDefaults::Kind> UserDefaults::kindOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Real;
    case QMetaType::QString:
        return Kind::Text;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return Kind::Array;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return Kind::Dictionary;
    case QMetaType::QByteArray:
        return Kind::Data;
    default:
        return std::nullopt;
    }
}

void UserDefaults::registerDefaults(const QVariantMap &defaults)
{
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        m_registered.insert(it.key(), normalized(it.value()));
}

QVariant UserDefaults::value(const QString &key) const
{
    auto it = m_values.constFind(key);
    if (it != m_values.constEnd())
        return *it;
    return m_registered.value(key);
}

QVariant UserDefaults::valueOfKinds(const QString &key, std::initializer_list<Kind> kinds) const
{
    // A stored value of another kind reads as absent, so the registered value answers.
    const auto fits = [&](const QVariant &v) {
        const auto kind = kindOf(v);
        return kind && std::find(kinds.begin(), kinds.end(), *kind) != kinds.end();
    };
    if (const QVariant stored = m_values.value(key); fits(stored))
        return stored;
    if (const QVariant registered = m_registered.value(key); fits(registered))
        return registered;
    return {};
}

bool UserDefaults::boolValue(const QString &key, bool fallback) const
{
    const QVariant v = valueOfKinds(key, {Kind::Boolean});
    return v.isValid() ? v.toBool() : fallback;
}

qint64 UserDefaults::integer(const QString &key, qint64 fallback) const
{
    const QVariant v = valueOfKinds(key, {Kind::Integer, Kind::Real, Kind::Boolean});
    if (!v.isValid())
        return fallback;
    return kindOf(v) == Kind::Boolean ? (v.toBool() ? 1 : 0) : v.toLongLong();
}

double UserDefaults::real(const QString &key, double fallback) const
{
    const QVariant v = valueOfKinds(key, {Kind::Integer, Kind::Real, Kind::Boolean});
    if (!v.isValid())
        return fallback;
    return kindOf(v) == Kind::Boolean ? (v.toBool() ? 1.0 : 0.0) : v.toDouble();
}

QString UserDefaults::text(const QString &key, const QString &fallback) const
{
    const QVariant v = valueOfKinds(key, {Kind::Text});
    return v.isValid() ? v.toString() : fallback;
}

QVariantList UserDefaults::array(const QString &key) const
{
    return valueOfKinds(key, {Kind::Array}).toList();
}

QStringList UserDefaults::textArray(const QString &key) const
{
    QStringList result;
    for (const QVariant &item : array(key)) {
        if (item.typeId() == QMetaType::QString)
            result.append(item.toString());
    }
    return result;
}

QVariantMap UserDefaults::dictionary(const QString &key) const
{
    return valueOfKinds(key, {Kind::Dictionary}).toMap();
}

QByteArray UserDefaults::data(const QString &key) const
{
    return valueOfKinds(key, {Kind::Data}).toByteArray();
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid() || value.isNull() || !kindOf(value)) {
        remove(key);
        return;
    }
    const QVariant stored = normalized(value);
    auto it = m_values.find(key);
    if (it != m_values.end() && it->typeId() == stored.typeId() && *it == stored)
        return;
    m_values.insert(key, stored);
    if (!m_read)
        m_changedUnread.insert(key);
    scheduleSave();
    Q_EMIT valueChanged(key);
}

void UserDefaults::keepAside(const QString &key)
{
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return;
    const QVariant unreadable = *found;
    QString aside = key + QStringLiteral(".broken");
    for (int n = 2; m_values.contains(aside); ++n) {
        if (m_values.value(aside) == unreadable)
            return;
        aside = key + QStringLiteral(".broken-%1").arg(n);
    }
    setValue(aside, unreadable);
    qCWarning(lcSettings) << "the stored value of" << key << "could not be read; kept aside as"
                          << aside;
}

void UserDefaults::remove(const QString &key)
{
    if (m_values.remove(key) == 0)
        return;
    if (!m_read)
        m_changedUnread.insert(key);
    scheduleSave();
    Q_EMIT valueChanged(key);
}

void UserDefaults::observe(const QString &key, QObject *context, std::function<void()> onChange)
{
    connect(this, &UserDefaults::valueChanged, context,
            [key, onChange = std::move(onChange)](const QString &changed) {
                if (changed == key)
                    onChange();
            });
}

void UserDefaults::scheduleSave()
{
    m_dirty = true;
    if (!m_read)
        return;
    if (QCoreApplication::instance())
        m_saveTimer.start();
}

void UserDefaults::load()
{
    // What this process handed over to be written comes first, a store made again in its
    // place reads it.
    (void)BackgroundSaver::waitForWrites(m_filePath);
    m_values = decodeSettings(m_filePath, settingsFileContent(Platform::readSmallFile(
                                              m_filePath, largestSettingsFile)))
                   .values;
}

UserDefaults::Stored UserDefaults::readStored(Platform::FileSystem &fileSystem,
                                              const QString &filePath)
{
    (void)BackgroundSaver::waitForWrites(filePath);
    return decodeSettings(
        filePath, settingsFileContent(fileSystem.readSmallFile(filePath, largestSettingsFile)));
}

void UserDefaults::takeStored(Stored stored)
{
    if (std::exchange(m_read, true))
        return;
    QStringList taken;
    for (auto it = stored.values.begin(); it != stored.values.end(); ++it) {
        if (m_changedUnread.contains(it.key()))
            continue;
        m_values.insert(it.key(), it.value());
        taken.append(it.key());
    }
    m_changedUnread.clear();
    // What this run set meanwhile is written now, beside the file's values.
    if (m_dirty)
        scheduleSave();
    for (const QString &key : std::as_const(taken))
        Q_EMIT valueChanged(key);
}

Result<void> UserDefaults::writeFile(const QString &filePath, const QByteArray &content)
{
    const Prepared prepared = preparePrivateFile(filePath);
    if (prepared == Prepared::Failed)
        return fail(QStringLiteral("cannot prepare the settings file"));
    QSaveFile file(filePath);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return {};
    // An empty file left behind would read as a damaged one next time.
    if (prepared == Prepared::Created)
        QFile::remove(filePath);
    return fail(file.errorString());
}

void UserDefaults::save()
{
    m_saveTimer.stop();
    QJsonObject values;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        values.insert(it.key(), encodeEntry(it.value()));
    const QJsonObject root{{QStringLiteral("format"), 1}, {QStringLiteral("values"), values}};
    m_dirty = false;
    m_saver.save(QJsonDocument(root).toJson(QJsonDocument::Indented),
                 [this](const Result<void> &written) {
                     const bool failedBefore = std::exchange(m_saveFailing, !written);
                     if (written)
                         return;
                     // Written again with the next change, or at quit.
                     m_dirty = true;
                     qCWarning(lcSettings) << "cannot save settings file" << m_filePath << ":"
                                           << written.error().message;
                     if (!failedBefore)
                         Q_EMIT saveFailed();
                 });
}

bool UserDefaults::flush()
{
    if (!m_read) {
        // The file's values never came: writing this run's would replace them.
        if (m_dirty)
            qCWarning(lcSettings) << "the settings file was never read; it is left as it was"
                                  << m_filePath;
        return false;
    }
    if (m_dirty)
        save();
    return true;
}

} // namespace Core
