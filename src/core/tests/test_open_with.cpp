// Which applications open a file: each once, ordered by name, with the default among
// them; and the names they are shown under.

#include "core/open_with.h"

#include "platform/fake_applications.h"
#include "testsupport/test_main.h"

using namespace Qt::StringLiterals;
using Platform::DesktopApplication;

class TestOpenWith : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The default, which the desktop also lists, appears once; names that differ only
    // in case compare equal and keep the desktop's order.
    void applicationsOnceAndByName()
    {
        Platform::FakeApplications apps;
        const DesktopApplication zed{u"zed.desktop"_s, u"Zed"_s, {}};
        const DesktopApplication upper{u"view-a.desktop"_s, u"Viewer"_s, {}};
        const DesktopApplication lower{u"view-b.desktop"_s, u"viewer"_s, {}};
        const DesktopApplication alpha{u"alpha.desktop"_s, u"alpha"_s, {}};
        apps.types.insert(u"/f.png"_s, u"image/png"_s);
        apps.registered.insert(u"image/png"_s, {zed, upper, lower, zed});
        apps.defaults.insert(u"image/png"_s, alpha);
        QCOMPARE(Core::OpenWith::applicationsToOpen(apps, u"/f.png"_s),
                 (QList<DesktopApplication>{alpha, upper, lower, zed}));

        apps.defaults.insert(u"image/png"_s, zed);
        QCOMPARE(Core::OpenWith::applicationsToOpen(apps, u"/f.png"_s),
                 (QList<DesktopApplication>{upper, lower, zed}));
        // A file of no known type has no applications, and no default.
        QVERIFY(Core::OpenWith::applicationsToOpen(apps, u"/g"_s).isEmpty());
        QVERIFY(!Core::OpenWith::defaultApplication(apps, u"/g"_s));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a bundle name loses its ending") << u"Preview.app"_s << u"Preview"_s;
        QTest::newRow("only the ending stays") << u".app"_s << u".app"_s;
        QTest::newRow("another case is no ending") << u"Tool.APP"_s << u"Tool.APP"_s;
        QTest::newRow("a plain name stays") << u"Text Editor"_s << u"Text Editor"_s;
    }
    void displayNames()
    {
        QFETCH(QString, name);
        QTEST(Core::OpenWith::applicationDisplayName({u"x.desktop"_s, name, {}}), "shown");
    }

    // A refused change reaches the caller as an error; a type without a description is
    // named by its extension, else by itself.
    void defaultChangeAndTypeNames()
    {
        Platform::FakeApplications apps;
        apps.all = {{u"a.desktop"_s, u"A"_s, {}}};
        QVERIFY(Core::OpenWith::setDefaultApplication(apps, u"a.desktop"_s, u"text/plain"_s));
        QCOMPARE(apps.defaults.value(u"text/plain"_s).id, u"a.desktop"_s);
        apps.refuseDefaultChange = u"read-only"_s;
        const auto refused =
            Core::OpenWith::setDefaultApplication(apps, u"a.desktop"_s, u"text/plain"_s);
        QVERIFY(!refused);
        QCOMPARE(refused.error().message, u"read-only"_s);

        QVERIFY(!Core::OpenWith::typeDescription(u"image/png"_s).isEmpty());
        QCOMPARE(Core::OpenWith::typeDescription(u"application/x-velmora-unknown"_s),
                 u"application/x-velmora-unknown"_s);
    }
};

VEL_TEST_MAIN_CORE(TestOpenWith)
#include "test_open_with.moc"
