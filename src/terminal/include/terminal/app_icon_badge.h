#pragma once

#include <QCache>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace Platform {
class LauncherBadge;
}

namespace Terminal {

// The two numbers the application icon shows: terminals with an unread bell or
// notification, and terminals running a command-line AI tool.
struct BadgeCounts
{
    int unread = 0;
    int running = 0;

    friend bool operator==(const BadgeCounts &, const BadgeCounts &) = default;
};

inline size_t qHash(const BadgeCounts &counts, size_t seed = 0)
{
    return qHashMulti(seed, counts.unread, counts.running);
}

// A count as a pill shows it: the number up to 99, "99+" beyond.
QString badgeText(int count);
// The application icon with a green pill of running AI tools at the top left and a
// red pill of unread terminals at the top right, on a 512-pixel square.
QImage composeBadgeIcon(const QImage &base, BadgeCounts counts);

// The badge of the application: the launcher's count (the unread terminals) and the
// composed icon as the windows' icon. Every window's session store reports its own
// counts and the badge shows their sum, so one window never overwrites another's.
// A change is shown 0.7 seconds after the first one of a burst, with the numbers of
// that moment. Made once by the application.
class AppIconBadge : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        Platform::LauncherBadge *launcher = nullptr;
        // Sets the windows' icon; a null icon gives back the plain one.
        std::function<void(const QIcon &)> setIcon;
        QImage baseIcon;
    };

    static constexpr std::chrono::milliseconds coalescing{700};
    // Composed icons kept: each is a 512-pixel square (a megabyte), and over a long day
    // the two counts pass through many pairs, of which only the last few come back.
    static constexpr int composedLimit = 8;

    explicit AppIconBadge(Services services, QObject *parent = nullptr);

    // The counts of one source (a window's session store) changed.
    void update(const QObject *source, int unread, int running);
    // The source is gone: its counts no longer count.
    void forget(const QObject *source);

    BadgeCounts total() const;
    std::optional<BadgeCounts> applied() const { return m_applied; }
    // How many composed icons are kept, for tests of the cache.
    int composedCount() const { return int(m_icons.count()); }

    // Shows the current sum now; the timer does this after the coalescing delay.
    void apply();

private:
    void schedule();

    Services m_services;
    QHash<const QObject *, BadgeCounts> m_sources;
    QTimer m_timer;
    std::optional<BadgeCounts> m_applied;
    QCache<BadgeCounts, QIcon> m_icons{composedLimit};
};

} // namespace Terminal
