#pragma once

#include "sidebar/sidebar_list_rules.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace Sidebar {

// The questions the sidebar asks the user: the image for an icon, the removal of a
// folder, a new category's name, deleting a category and a folder's display name. The
// application hands in the dialogs; tests answer in their place.
class SidebarDialogs
{
public:
    virtual ~SidebarDialogs() = default;

    virtual std::optional<QString> chooseImage(QWidget *parent) = 0;
    virtual RemovalAnswer confirmRemoval(QWidget *parent, const QString &question,
                                         const QString &details) = 0;
    virtual std::optional<QString> askCategoryName(QWidget *parent) = 0;
    virtual bool confirmDeleteCategory(QWidget *parent, const QString &question,
                                       const QString &details) = 0;

    enum class DisplayNameChoice
    {
        Change,
        Reset,
        Cancel
    };
    struct DisplayNameAnswer
    {
        DisplayNameChoice choice = DisplayNameChoice::Cancel;
        QString text;
    };
    virtual DisplayNameAnswer askDisplayName(QWidget *parent, const QString &current,
                                             const QString &details) = 0;
};

// The dialogs of the desktop's toolkit.
class StandardSidebarDialogs : public SidebarDialogs
{
public:
    std::optional<QString> chooseImage(QWidget *parent) override;
    RemovalAnswer confirmRemoval(QWidget *parent, const QString &question,
                                 const QString &details) override;
    std::optional<QString> askCategoryName(QWidget *parent) override;
    bool confirmDeleteCategory(QWidget *parent, const QString &question,
                               const QString &details) override;
    DisplayNameAnswer askDisplayName(QWidget *parent, const QString &current,
                                     const QString &details) override;
};

} // namespace Sidebar
