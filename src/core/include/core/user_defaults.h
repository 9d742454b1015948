#pragma once

#include "core/background_saver.h"
#include "core/result.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <initializer_list>
#include <optional>

namespace Platform {
class FileSystem;
}

namespace Core {

// The settings database: a typed key-value store persisted as one JSON file.
//
// Values keep their kind (Boolean, integer, real, text, array, dictionary, data), so a
// stored text "true" never reads as a Boolean. A separate registration domain holds
// defaults: it answers reads while nothing is stored and is never written to disk.
// Writes are coalesced and saved atomically on a thread of their own, so that the window
// never waits for the disk; flush() hands the changes over at once and waits for
// nothing (what is not written when the application ends goes to a writer that
// outlives it, see BackgroundSaver). A store made again on the file reads what the one
// before handed over. Each change of a stored value announces its key through
// valueChanged().
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    enum class Kind
    {
        Boolean,
        Integer,
        Real,
        Text,
        Array,
        Dictionary,
        Data
    };

    // When the file is read: as the store is made, or later, on a thread of the file's
    // disk (readStored), whose answer the store then takes (takeStored).
    enum class Reading
    {
        AtOnce,
        Later
    };

    // What the file held, as read off the main thread: its values, or none when there
    // was no file or it could not be read.
    struct Stored
    {
        QVariantMap values;
    };

    // Loads filePath when it exists, on the calling thread, after the writes of the file
    // that this process handed over before. A file that cannot be parsed is moved aside (a
    // ".broken" suffix), so nothing the user had is overwritten by the next save.
    explicit UserDefaults(const QString &filePath, QObject *parent = nullptr);
    // Reading::Later: the store starts unread, answering with the registered values. An
    // unread store writes nothing, so a file whose disk does not answer is never
    // replaced by what this run set before it came in; what was set is kept and written
    // once the file's values are taken.
    UserDefaults(const QString &filePath, Reading reading, QObject *parent = nullptr);
    // The same with another way of writing the file (writeFile with its path is the real
    // one), called on the writing thread.
    UserDefaults(const QString &filePath, BackgroundSaver::Write write, QObject *parent = nullptr);
    ~UserDefaults() override;

    // Writes the file's whole content atomically, the file and a new folder owner-only.
    static Result<void> writeFile(const QString &filePath, const QByteArray &content);

    // Reads and decodes the file at `filePath` through `fileSystem`, as the store loads
    // it; a file that cannot be parsed is moved aside. Runs on any thread: it may wait on
    // the disk.
    static Stored readStored(Platform::FileSystem &fileSystem, const QString &filePath);
    // Takes what readStored gave, once: a value set in this run before it came wins over
    // the file's, every other value of the file is taken and announced (valueChanged),
    // and from then on the store writes its file. Main thread.
    void takeStored(Stored stored);
    // False while a store made to be read later has not taken its file.
    bool isRead() const { return m_read; }

    // The process's database under $XDG_CONFIG_HOME/Velmora/, made unread: the
    // application reads its file off the main thread as it starts (Application::start).
    static UserDefaults &standard();
    static QString standardFilePath();

    QString filePath() const { return m_filePath; }

    void registerDefaults(const QVariantMap &defaults);
    QVariant registeredValue(const QString &key) const { return m_registered.value(key); }

    // The stored value, else the registered one, else an invalid QVariant.
    QVariant value(const QString &key) const;
    bool hasStoredValue(const QString &key) const { return m_values.contains(key); }
    QStringList storedKeys() const { return m_values.keys(); }
    static std::optional<Kind> kindOf(const QVariant &value);

    // Typed reads. A stored value of another kind reads as absent: the registered value
    // answers when it has the kind, else the fallback. Only a Boolean is a Boolean; a
    // stored number or text never reads as one.
    bool boolValue(const QString &key, bool fallback = false) const;
    qint64 integer(const QString &key, qint64 fallback = 0) const;
    double real(const QString &key, double fallback = 0.0) const;
    QString text(const QString &key, const QString &fallback = {}) const;
    QVariantList array(const QString &key) const;
    QStringList textArray(const QString &key) const;
    QVariantMap dictionary(const QString &key) const;
    QByteArray data(const QString &key) const;

    // Stores a value; an invalid or null QVariant removes the key.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    // Copies the stored value of a key that its reader could not make sense of to
    // "<key>.broken" (or "<key>.broken-2", ... when that holds another value), so that
    // the next write of the key does not lose what the user had. Nothing happens when
    // the key has no stored value or the same value is already kept.
    void keepAside(const QString &key);

    // Calls onChange whenever the key's stored value changes, while context lives.
    void observe(const QString &key, QObject *context, std::function<void()> onChange);

    // Hands pending changes to the saver now, without waiting for the disk; false when
    // nothing is written: an unread store writes nothing.
    bool flush();

Q_SIGNALS:
    void valueChanged(const QString &key);
    // A save failed (a full disk) after the last one that succeeded: the file keeps what
    // it held, and the values are written again with the next change or at quit. Once
    // for a run of failures, however many saves it holds, so the user is told once.
    void saveFailed();

private:
    UserDefaults(const QString &filePath, BackgroundSaver::Write write, QObject *parent,
                 Reading reading);
    QVariant valueOfKinds(const QString &key, std::initializer_list<Kind> kinds) const;
    void load();
    void scheduleSave();
    // Hands the values to the saver.
    void save();

    QString m_filePath;
    QVariantMap m_values;
    QVariantMap m_registered;
    QTimer m_saveTimer;
    bool m_dirty = false;
    bool m_saveFailing = false;
    bool m_read = true;
    // The keys set or removed while the store was unread: the file's value loses to them.
    QSet<QString> m_changedUnread;
    BackgroundSaver m_saver;
};

// A setting declared once with its key, its type and its default. Reading gives the
// stored value when it has the right kind, else the registered value, else the
// declared default.
template <typename T> struct Setting
{
    const char *key;
    T defaultValue;

    QString name() const { return QString::fromLatin1(key); }
    T read(const UserDefaults &defaults) const;
    void write(UserDefaults &defaults, const T &value) const
    {
        defaults.setValue(name(), QVariant::fromValue(value));
    }
};

template <> inline bool Setting<bool>::read(const UserDefaults &d) const
{
    return d.boolValue(name(), defaultValue);
}
template <> inline qint64 Setting<qint64>::read(const UserDefaults &d) const
{
    return d.integer(name(), defaultValue);
}
template <> inline int Setting<int>::read(const UserDefaults &d) const
{
    return int(d.integer(name(), defaultValue));
}
template <> inline double Setting<double>::read(const UserDefaults &d) const
{
    return d.real(name(), defaultValue);
}
template <> inline QString Setting<QString>::read(const UserDefaults &d) const
{
    return d.text(name(), defaultValue);
}
template <> inline QStringList Setting<QStringList>::read(const UserDefaults &d) const
{
    const auto isArray = [](const QVariant &v) {
        return UserDefaults::kindOf(v) == UserDefaults::Kind::Array;
    };
    return isArray(d.value(name())) || isArray(d.registeredValue(name())) ? d.textArray(name())
                                                                          : defaultValue;
}

} // namespace Core
