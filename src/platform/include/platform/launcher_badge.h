#pragma once

namespace Platform {

// The count shown on the program's launcher icon (the terminal's unread sessions).
class LauncherBadge
{
public:
    virtual ~LauncherBadge() = default;

    // Shows the count; 0 hides the badge.
    virtual void setCount(int count) = 0;
};

// Sends com.canonical.Unity.LauncherEntry's Update signal for "velmora.desktop", which
// docks and panels that show counts listen to. Without a session bus it does nothing.
class UnityLauncherBadge final : public LauncherBadge
{
public:
    void setCount(int count) override;
};

// Remembers the last count for tests.
class FakeLauncherBadge final : public LauncherBadge
{
public:
    void setCount(int count) override
    {
        m_count = count;
        ++m_updates;
    }
    int count() const { return m_count; }
    int updates() const { return m_updates; }

private:
    int m_count = 0;
    int m_updates = 0;
};

} // namespace Platform
