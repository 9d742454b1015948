#pragma once

#include "core/file_ops.h"
#include "core/move_destination_store.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/user_defaults.h"

#include "platform/fake_sound.h"
#include "platform/fake_trash.h"

#include "testsupport/temp_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>

#include <memory>

// A temporary tree with a fake Trash, a counted beep, a private settings file for the
// move counts, and a count of tessalineFilesChanged posts.
struct FileOpsFixture
{
    TestSupport::TempTree tree;
    TestSupport::TempTree trashFolder;
    Platform::FakeSound sound;
    Platform::FakeTrash trash{trashFolder.root()};
    Core::UserDefaults defaults{trashFolder.path(QStringLiteral("settings.json"))};
    Core::MoveDestinationStore destinations{defaults};
    Core::FileOps ops{Core::FileOps::Services{nullptr, &trash, &destinations}};
    QObject context;
    int posts = 0;

    FileOpsFixture()
    {
        Core::NotificationCenter::defaultCenter().observe(
            Core::Names::tessalineFilesChanged, &context,
            [this](const Core::Notification &) { ++posts; });
    }

    int beeps() const { return sound.count(); }
};
