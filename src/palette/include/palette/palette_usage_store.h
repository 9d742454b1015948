#pragma once

#include <QHash>
#include <QObject>
#include <QString>

namespace Core {
class UserDefaults;
}

namespace Palette {

// How often each palette entry was run, keyed by the entry's id, kept under
// "paletteUsage" so that the palette ranks what the user runs most first across
// launches. One store for the process, made in main and handed to every palette.
// Recording notifies nobody: a palette reads the counts the next time it ranks.
class PaletteUsageStore
{
public:
    static constexpr const char *settingsKey = "paletteUsage";

    // Reads the stored counts. A value that is not an integer is left out and the
    // others are kept, so one bad value never costs the user the whole history.
    explicit PaletteUsageStore(Core::UserDefaults &defaults);

    qint64 count(const QString &id) const { return m_counts.value(id, 0); }
    // Adds one use and writes every count at once.
    void record(const QString &id);

private:
    Core::UserDefaults &m_defaults;
    QHash<QString, qint64> m_counts;
};

} // namespace Palette
