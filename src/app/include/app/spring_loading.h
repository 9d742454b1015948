#pragma once

#include "core/file_drop.h"

#include <QUuid>
#include <Qt>

#include <chrono>
#include <optional>

namespace App {

using namespace std::chrono_literals;

// Spring loading over the tab bar while files are dragged: resting over a tab for half
// a second switches the window to it; when the drag leaves the bar, or after a drop,
// the window returns to the tab that was active before. A state machine that takes the
// current time; one timer of the tab bar drives it through takeDue() at nextDue().
class SpringLoading
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto loadDelay = 500ms;
    // Leaving one tab and entering its neighbour arrive as two events; the return
    // waits this long so that moving along the bar does not bounce back.
    static constexpr auto returnDelay = 60ms;

    void dragEntered(const QUuid &tab, std::optional<QUuid> activeTab, Clock::time_point now);
    void dragLeft(const QUuid &tab, Clock::time_point now);
    // A drop on a tab is being carried out: the mark and the pending work end. The
    // window returns to the origin once the items have moved.
    void dropStarted();

    struct Due
    {
        std::optional<QUuid> selectTab;
        bool returnToOrigin = false;
    };
    Due takeDue(Clock::time_point now);
    std::optional<Clock::time_point> nextDue() const;

    // The tab to return to, forgotten once taken. The caller selects it only when the
    // tab still exists.
    std::optional<QUuid> takeOrigin();

    std::optional<QUuid> dropTarget() const { return m_dropTarget; }

private:
    std::optional<QUuid> m_dropTarget;
    std::optional<QUuid> m_origin;
    std::optional<QUuid> m_loadTab;
    std::optional<Clock::time_point> m_loadAt;
    std::optional<Clock::time_point> m_returnAt;
};

// What a drop on a tab reports to the drag source, from what the drop carries out (see
// Core::planFolderDrop). The items are moved here, one by one; a reported move would
// make the source delete its originals, which are already gone or, for an item that
// fails to move, still the only copy. So a drop reports a copy when anything goes, and
// is refused otherwise, also by a source that allows no copy.
Qt::DropAction tabDropReportedAction(const Core::FolderDrop &drop, Qt::DropActions allowed);

} // namespace App
