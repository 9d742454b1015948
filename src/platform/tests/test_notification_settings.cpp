/*
 * Runs FreedesktopNotifications::openSettings against small shell scripts named like desktop
 * settings programs on a temporary PATH. It checks that the program for a desktop named in
 * XDG_CURRENT_DESKTOP is the one started, and that openSettings returns false when no such program
 * can be found.
 */
#include "platform/freedesktop_notifications.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QFile>

class TestNotificationSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void opensTheRunningDesktopsSettingsFirst();
    void withNoSettingsProgramNothingOpens();
};

namespace {

// A settings program that writes its name and arguments to `record`.
void installProgram(TestSupport::TempTree &tree, const QString &name, const QString &record)
{
    // Each run appends one line, the script's name and then its arguments, so the record shows
    // which program ran and with what.
    const QString path = tree.file(QStringLiteral("bin/") + name,
                                   "#!/bin/sh\necho \"" + name.toUtf8() + " $*\" >> '" +
                                       QFile::encodeName(record) + "'\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

void TestNotificationSettings::opensTheRunningDesktopsSettingsFirst()
{
    TestSupport::TempTree tree;
    const QString record = tree.path(QStringLiteral("record"));
    installProgram(tree, QStringLiteral("gnome-control-center"), record);
    installProgram(tree, QStringLiteral("systemsettings"), record);
    // PATH holds only the temporary bin folder, so no settings program installed on the machine
    // can answer instead.
    qputenv("PATH", QFile::encodeName(tree.path(QStringLiteral("bin"))));
    // Both programs exist; with ubuntu listed before KDE, the expected record shows that
    // systemsettings is the one started.
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:KDE");
    Platform::FreedesktopNotifications notifications;
    QVERIFY(notifications.openSettings());
    VEL_TRY_COMPARE(tree.read(QStringLiteral("record")),
                    QByteArray("systemsettings kcm_notifications\n"));
}

void TestNotificationSettings::withNoSettingsProgramNothingOpens()
{
    TestSupport::TempTree tree;
    tree.folder(QStringLiteral("bin"));
    qputenv("PATH", QFile::encodeName(tree.path(QStringLiteral("bin"))));
    Platform::FreedesktopNotifications notifications;
    QVERIFY(!notifications.openSettings());
}

VEL_TEST_MAIN_CORE(TestNotificationSettings)
#include "test_notification_settings.moc"
