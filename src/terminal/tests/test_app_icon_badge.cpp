// The application badge: every window's counts summed, shown once per burst, and the
// icon composed once per pair of numbers.
#include "terminal/app_icon_badge.h"

#include "platform/launcher_badge.h"

#include "testsupport/test_main.h"

#include <QTest>

using namespace Terminal;

class TestAppIconBadge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void windowsAddUpInsteadOfOverwriting();
    void aBurstIsShownOnceAfterTheDelay();
    void zeroGivesThePlainIconBack();
    void largeCountsReadNinetyNinePlus();
    void eachPairIsComposedOnce();
    void keepsOnlyTheRecentPairs();

private:
    struct Shown
    {
        Platform::FakeLauncherBadge launcher;
        QList<QIcon> icons;
        AppIconBadge badge{{&launcher, [this](const QIcon &icon) { icons.append(icon); }, {}}};
    };
};

void TestAppIconBadge::windowsAddUpInsteadOfOverwriting()
{
    Shown shown;
    QObject first, second;
    shown.badge.update(&first, 1, 2);
    shown.badge.update(&second, 2, 0);
    shown.badge.apply();
    QCOMPARE(shown.launcher.count(), 3);
    QCOMPARE(shown.badge.applied(), (BadgeCounts{3, 2}));

    // A window that now reads 0 takes only its own share away; a closed one all of it.
    shown.badge.update(&first, 0, 1);
    shown.badge.apply();
    QCOMPARE(shown.badge.applied(), (BadgeCounts{2, 1}));
    shown.badge.forget(&second);
    shown.badge.apply();
    QCOMPARE(shown.badge.applied(), (BadgeCounts{0, 1}));
    QCOMPARE(shown.launcher.count(), 0);
}

void TestAppIconBadge::aBurstIsShownOnceAfterTheDelay()
{
    Shown shown;
    QObject window;
    shown.badge.update(&window, 1, 0);
    shown.badge.update(&window, 2, 1);
    QCOMPARE(shown.launcher.updates(), 0);
    VEL_TRY_COMPARE(shown.launcher.updates(), 1);
    QCOMPARE(shown.launcher.count(), 2);
    QCOMPARE(shown.icons.size(), 1);

    // A burst that ends where the last one did changes nothing when its delay is over.
    shown.badge.update(&window, 3, 0);
    shown.badge.update(&window, 2, 1);
    shown.badge.apply();
    QCOMPARE(shown.launcher.updates(), 1);
}

void TestAppIconBadge::zeroGivesThePlainIconBack()
{
    Shown shown;
    QObject window;
    shown.badge.update(&window, 1, 0);
    shown.badge.apply();
    QVERIFY(!shown.icons.last().isNull());
    shown.badge.update(&window, 0, 0);
    shown.badge.apply();
    QVERIFY(shown.icons.last().isNull());
}

void TestAppIconBadge::largeCountsReadNinetyNinePlus()
{
    QCOMPARE(badgeText(99), QStringLiteral("99"));
    QCOMPARE(badgeText(100), QStringLiteral("99+"));
    // Red on the right for unread, green on the left for running, on the base.
    QImage base(64, 64, QImage::Format_ARGB32);
    base.fill(Qt::blue);
    const QImage icon = composeBadgeIcon(base, {5, 7});
    QCOMPARE(icon.size(), QSize(512, 512));
    const QColor right = icon.pixelColor(512 - 60, 40);
    const QColor left = icon.pixelColor(60, 40);
    QVERIFY2(right.red() > 200 && right.green() < 120, qPrintable(right.name()));
    QVERIFY2(left.green() > 150 && left.red() < 120, qPrintable(left.name()));
    QCOMPARE(icon.pixelColor(256, 400), QColor(Qt::blue));
}

void TestAppIconBadge::eachPairIsComposedOnce()
{
    Shown shown;
    QObject window;
    for (const int unread : {1, 2, 1, 2}) {
        shown.badge.update(&window, unread, 0);
        shown.badge.apply();
    }
    QCOMPARE(shown.icons.size(), 4);
    QCOMPARE(shown.badge.composedCount(), 2);
    QCOMPARE(shown.icons.at(2).cacheKey(), shown.icons.at(0).cacheKey());
}

void TestAppIconBadge::keepsOnlyTheRecentPairs()
{
    Shown shown;
    QObject window;
    const int pairs = 3 * AppIconBadge::composedLimit;
    for (int unread = 1; unread <= pairs; ++unread) {
        shown.badge.update(&window, unread, unread % 3);
        shown.badge.apply();
    }
    QCOMPARE(shown.badge.composedCount(), AppIconBadge::composedLimit);
    // A recent pair comes back without being composed again.
    shown.badge.update(&window, pairs - 1, (pairs - 1) % 3);
    shown.badge.apply();
    QCOMPARE(shown.badge.composedCount(), AppIconBadge::composedLimit);
    QCOMPARE(shown.icons.last().cacheKey(), shown.icons.at(pairs - 2).cacheKey());
}

VEL_TEST_MAIN(TestAppIconBadge)
#include "test_app_icon_badge.moc"
