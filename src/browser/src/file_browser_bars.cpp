/*
 * Reacts to the application gaining and losing activation. On the first activation after an
 * inactive spell, it reloads the listing keeping the selection, resumes watching and forces a Git
 * refresh.
 */
#include "browser/file_browser_view.h"

#include "app/app_settings.h"
#include "app/browser_tabs_model.h"
#include "browser/git_status_model.h"
#include "core/byte_count.h"
#include "core/localized_text.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/url_path.h"
#include "core/user_defaults.h"

#include <QFileInfo>

#include <utility>

namespace Browser {

void FileBrowserView::applicationBecameActive()
{
    // exchange returns the old flag, so a second activation with no inactivation in between does
    // nothing.
    if (std::exchange(m_readSinceLeft, true))
        return;
    reload(true);
    startWatching();
    m_git->refresh(currentFolder(), true);
}

void FileBrowserView::applicationBecameInactive()
{
    m_readSinceLeft = false;
}

} // namespace Browser
