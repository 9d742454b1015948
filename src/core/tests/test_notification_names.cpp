/*
 * Exercises the notification name table and how window-targeted commands pick a receiver.
 * Names::isWindowTargeted separates commands that act in one window from broadcasts, and
 * Names::allNames lists every known name. Notification::isFor decides whether the browser in a
 * given window acts on a notification. A window given as the object wins; otherwise the window
 * recorded under commandWindowKey decides; with neither, only a windowless browser acts. postIn
 * posts a notification from a given key window, and notificationObject reads a typed object back
 * from a QVariant, returning nullopt when the type does not match.
 */
#include "core/notification_names.h"

#include "testsupport/test_main.h"

#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

using namespace Core;

class TestNotificationNames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receiversComeFromTheTable_data();
    void receiversComeFromTheTable();
    void targetWindowRule_data();
    void targetWindowRule();
    void dispatchReachesOnlyTheTargetWindowsBrowser();
    void objectsAreReadBackWithATypeCheck();
};

void TestNotificationNames::receiversComeFromTheTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("targeted");
    QTest::newRow("a file command acts in one window") << Names::tessalineTrash << true;
    QTest::newRow("a mouse button's back acts in one window") << Names::tessalineBack << true;
    QTest::newRow("saving a search acts in one window") << Names::tessalineSaveSearch << true;
    QTest::newRow("changed files reach every browser") << Names::tessalineFilesChanged << false;
    QTest::newRow("showing info reaches every browser") << Names::tessalineShowInfo << false;
    QTest::newRow("a text outside the family") << QStringLiteral("tessalineUnknown") << false;
}

void TestNotificationNames::receiversComeFromTheTable()
{
    QFETCH(QString, name);
    QFETCH(bool, targeted);
    QCOMPARE(Names::isWindowTargeted(name), targeted);
    // allNames holds every name of the family; only the made-up text is absent.
    QCOMPARE(Names::allNames().contains(name), name != QLatin1String("tessalineUnknown"));
}

void TestNotificationNames::targetWindowRule_data()
{
    QTest::addColumn<int>("browser");
    QTest::addColumn<int>("objectWindow");
    QTest::addColumn<int>("keyWindow"); // the window the command was given in
    QTest::addColumn<bool>("acts");
    // 0 stands for no window, 1 and 2 for two windows; as the object, 3 stands for a plain
    // object that the command carries as data.
    QTest::newRow("key window's browser acts") << 2 << 0 << 2 << true;
    QTest::newRow("other window's browser stays") << 1 << 0 << 2 << false;
    QTest::newRow("event window beats key window") << 1 << 1 << 2 << true;
    QTest::newRow("key window stays when event names another") << 2 << 1 << 2 << false;
    QTest::newRow("no target: windowless browser acts") << 0 << 0 << 0 << true;
    QTest::newRow("no target: windowed browser stays") << 1 << 0 << 0 << false;
    QTest::newRow("windowless browser stays when a window is key") << 0 << 0 << 1 << false;
    QTest::newRow("a plain object is data: the key window acts") << 1 << 3 << 1 << true;
    QTest::newRow("a plain object is data: no other window acts") << 2 << 3 << 1 << false;
    QTest::newRow("a plain object is data: given in no window, none acts") << 1 << 3 << 0 << false;
}

void TestNotificationNames::targetWindowRule()
{
    QFETCH(int, browser);
    QFETCH(int, objectWindow);
    QFETCH(int, keyWindow);
    QFETCH(bool, acts);
    QWindow one;
    QWindow two;
    QObject data;
    // Decodes the row codes: 1 and 2 give the two windows, 3 a plain non-window object, and 0 (or
    // anything else) nullptr.
    const auto window = [&](int n) -> QObject * {
        return n == 1 ? &one : n == 2 ? &two : n == 3 ? &data : nullptr;
    };
    // The menu of the key window gives the command in that window; a key event names its
    // window as the object.
    QVariantMap userInfo;
    // commandWindowKey is set only when there is a key window; a key code of 0 leaves userInfo
    // empty.
    if (window(keyWindow))
        userInfo.insert(commandWindowKey, QVariant::fromValue(window(keyWindow)));
    const QVariant object =
        window(objectWindow) ? QVariant::fromValue(window(objectWindow)) : QVariant();
    const Notification n{Names::tessalineTrash, object, userInfo};
    // For example, the row with browser 1, object 1 and key 2 acts, because the window named as
    // the object wins over the key window 2.
    QCOMPARE(n.isFor(window(browser)), acts);
}

void TestNotificationNames::dispatchReachesOnlyTheTargetWindowsBrowser()
{
    // Two browsers, each in its own window, the second window key: a trash command
    // from its menu (no object) reaches both observers but only the second acts.
    NotificationCenter center;
    QWindow first;
    QWindow second;
    QObject *keyWindow = &second;
    QStringList acted;
    for (QObject *window : {&first, &second}) {
        // window is captured by value for each iteration; both observers receive every post, and
        // isFor decides which one acts.
        center.observe(Names::tessalineTrash, window, [&, window](const Notification &n) {
            if (n.isFor(window))
                acted.append(window == &first ? QStringLiteral("first") : QStringLiteral("second"));
        });
    }
    // With no object, the key window (second) decides, so only the second browser acts.
    center.postIn(keyWindow, Names::tessalineTrash);
    QCOMPARE(acted, QStringList{QStringLiteral("second")});

    // A mouse button in the first window names it as the object.
    acted.clear();
    // The object names first, which beats the key window second, so only the first browser acts.
    center.postIn(keyWindow, Names::tessalineTrash,
                  QVariant::fromValue<QObject *>(static_cast<QObject *>(&first)));
    QCOMPARE(acted, QStringList{QStringLiteral("first")});
}

void TestNotificationNames::objectsAreReadBackWithATypeCheck()
{
    const QVariant ref = QVariant::fromValue(TerminalSessionRef{QStringLiteral("/tmp")});
    // The QVariant holds a TerminalSessionRef, so the result has a value and can be dereferenced.
    QCOMPARE(notificationObject<TerminalSessionRef>(ref)->path, QStringLiteral("/tmp"));
    QCOMPARE(notificationObject<TerminalSessionRef>(QVariant(QStringLiteral("/tmp"))),
             std::nullopt);
    // A string QVariant is not accepted as a QUrl: the read checks the stored type and does not
    // convert it.
    QCOMPARE(notificationObject<QUrl>(QVariant(QStringLiteral("/tmp"))), std::nullopt);
    const CustomAction action{QStringLiteral("1"), QStringLiteral("n"), QStringLiteral("ls")};
    QCOMPARE(notificationObject<CustomAction>(QVariant::fromValue(action)), action);
    // An empty QVariant holds no type, so the read yields nullopt.
    QCOMPARE(notificationObject<CustomAction>(QVariant()), std::nullopt);
}

VEL_TEST_MAIN_WITH(QGuiApplication, TestNotificationNames)
#include "test_notification_names.moc"
