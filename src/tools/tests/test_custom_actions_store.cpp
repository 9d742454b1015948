// The stored list of custom actions: its format, and that every change is saved.

#include "tools/custom_actions_store.h"

#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Tools::CustomActionsStore;

namespace {

// The one id every readable row decodes to; the lower-case row still compares equal to it, so
// decoding must hand ids back in upper case.
const QString upperId = u"0F8E5E4A-1B2C-4D3E-9F00-AABBCCDDEEFF"_s;

} // namespace

class TestCustomActionsStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs stored bytes with whether decoding yields a list at all; a readable row that
    // holds an action is also checked against that action and encoded again.
    void decoding_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("readable");
        // One stored object from its members, written as JSON text.
        const auto list = [](const QByteArray &members) -> QByteArray {
            return "[{" + members + "}]";
        };
        const QByteArray name = "\"name\":\"n\"";
        const QByteArray command = "\"command\":\"c\"";
        const QByteArray id = "\"id\":\"" + upperId.toUtf8() + "\"";
        QTest::newRow("upper-case id") << list(id + ',' + name + ',' + command) << true;
        // The unknown key "x" is accepted on reading but must not survive encoding below.
        QTest::newRow("lower-case id and more keys")
            << list("\"id\":\"" + upperId.toLower().toUtf8() + "\"," + name + ',' + command +
                    ",\"x\":1")
            << true;
        QTest::newRow("empty list") << QByteArray("[]") << true;
        QTest::newRow("a key missing") << list(id + ',' + name) << false;
        QTest::newRow("not a UUID") << list("\"id\":\"7\"," + name + ',' + command) << false;
        // Braces around an otherwise valid UUID make the whole list unreadable, not just trimmed.
        QTest::newRow("braced UUID")
            << list("\"id\":\"{" + upperId.toUtf8() + "}\"," + name + ',' + command) << false;
        QTest::newRow("wrong type") << list(id + ",\"name\":1," + command) << false;
        QTest::newRow("not an array") << QByteArray("{}") << false;
        QTest::newRow("not JSON") << QByteArray("[{") << false;
    }
    void decoding()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, readable);
        const auto actions = Tools::decodeCustomActions(stored);
        QCOMPARE(actions.has_value(), readable);
        // The empty list is readable but has no first action, so it stops at the has_value check.
        if (actions && !actions->isEmpty()) {
            QCOMPARE(actions->first(), (Core::CustomAction{upperId, u"n"_s, u"c"_s}));
            // Keys come out in alphabetical order, with the lower-case id raised and "x" dropped,
            // so both readable rows encode to these same bytes.
            const QByteArray encoded =
                "[{\"command\":\"c\",\"id\":\"" + upperId.toUtf8() + "\",\"name\":\"n\"}]";
            QCOMPARE(Tools::encodeCustomActions(*actions), encoded);
        }
    }

    // A value that cannot be read shows as an empty list, stays until the first change
    // replaces it and is kept aside; from then on every change is written at once.
    void everyChangeIsSaved()
    {
        TestSupport::TempSettings settings;
        const QByteArray broken("not json");
        settings.defaults.setValue(CustomActionsStore::settingsKey, broken);
        CustomActionsStore store(settings.defaults);
        QVERIFY(store.actions().isEmpty());
        // Reading alone leaves the unreadable value in place.
        QCOMPARE(settings.defaults.data(CustomActionsStore::settingsKey), broken);

        QSignalSpy changes(&store, &CustomActionsStore::actionsChanged);
        const Core::CustomAction added = store.add();
        QCOMPARE(added.name, u"New Action"_s);
        QVERIFY(added.command.isEmpty());
        // New ids are upper case, the form decoding returns.
        QCOMPARE(added.id, added.id.toUpper());
        // An unreadable stored value turns into a list holding an "unreadable" action, so any
        // comparison fails instead of matching an empty list.
        const auto stored = [&settings] {
            return Tools::decodeCustomActions(
                       settings.defaults.data(CustomActionsStore::settingsKey))
                .value_or(QList<Core::CustomAction>{{u"unreadable"_s, {}, {}}});
        };
        QCOMPARE(stored(), QList<Core::CustomAction>{added});
        // An action whose command is empty is not usable.
        QVERIFY(store.usableActions().isEmpty());
        // What could not be read is still there for the user.
        QCOMPARE(settings.defaults.data(CustomActionsStore::settingsKey + u".broken"_s), broken);

        for (const QString &typed : {u"z"_s, u"zi"_s, u"zip"_s}) {
            store.setCommand(added.id, typed);
            QCOMPARE(stored().first().command, typed);
        }
        QCOMPARE(store.usableActions().size(), 1);
        // An empty name makes the action unusable again but keeps it in the list.
        store.setName(added.id, QString());
        QVERIFY(store.usableActions().isEmpty());
        QCOMPARE(store.actions().size(), 1);

        const Core::CustomAction second = store.add();
        // A second store on the same settings sees both actions, which shows that add wrote at
        // once.
        CustomActionsStore reread(settings.defaults);
        QCOMPARE(reread.actions(), store.actions());
        store.remove(added.id);
        QCOMPARE(stored(), QList<Core::CustomAction>{second});
        // Seven changes were made: two adds, three commands, one name and one removal.
        QCOMPARE(changes.size(), 7);
    }
};

VEL_TEST_MAIN_CORE(TestCustomActionsStore)
#include "test_custom_actions_store.moc"
