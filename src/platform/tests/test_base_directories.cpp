/*
 * Checks that ignoreRelativeBaseDirectories unsets each base-directory variable whose value is
 * relative. It also drops relative and empty entries from the list variables, keeping the absolute
 * ones in their order.
 */
#include "platform/base_directories.h"

#include "testsupport/test_main.h"

class TestBaseDirectories : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void relativeFoldersAreIgnored_data();
    void relativeFoldersAreIgnored();
};

void TestBaseDirectories::relativeFoldersAreIgnored_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("kept"); // null: unset
    QTest::newRow("relative data home")
        << QByteArray("XDG_DATA_HOME") << QByteArray("data") << QByteArray();
    QTest::newRow("dot-relative config home")
        << QByteArray("XDG_CONFIG_HOME") << QByteArray("./conf") << QByteArray();
    QTest::newRow("relative cache home")
        << QByteArray("XDG_CACHE_HOME") << QByteArray("~/.cache") << QByteArray();
    QTest::newRow("relative runtime folder")
        << QByteArray("XDG_RUNTIME_DIR") << QByteArray("run") << QByteArray();
    QTest::newRow("absolute data home")
        << QByteArray("XDG_DATA_HOME") << QByteArray("/srv/data") << QByteArray("/srv/data");
    // Both the relative "share" and the empty entry between the two colons are removed.
    QTest::newRow("a relative folder in the data list")
        << QByteArray("XDG_DATA_DIRS") << QByteArray("share:/usr/local/share::/usr/share")
        << QByteArray("/usr/local/share:/usr/share");
    // A list left with no entries is unset, not set to an empty value.
    QTest::newRow("only relative folders in the config list")
        << QByteArray("XDG_CONFIG_DIRS") << QByteArray("etc/xdg") << QByteArray();
}

void TestBaseDirectories::relativeFoldersAreIgnored()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, kept);
    // The prior state is saved and restored before any comparison, because a failing QCOMPARE
    // returns at once and would leave the environment changed for the later rows.
    const bool wasSet = qEnvironmentVariableIsSet(name.constData());
    const QByteArray before = qgetenv(name.constData());
    qputenv(name.constData(), value);
    Platform::ignoreRelativeBaseDirectories();
    const bool isSet = qEnvironmentVariableIsSet(name.constData());
    const QByteArray now = qgetenv(name.constData());
    if (wasSet)
        qputenv(name.constData(), before);
    else
        qunsetenv(name.constData());
    // A null kept value means the variable must be unset; an empty value would still count as set.
    QCOMPARE(isSet, !kept.isNull());
    QCOMPARE(now, kept);
}

VEL_TEST_MAIN_CORE(TestBaseDirectories)
#include "test_base_directories.moc"
