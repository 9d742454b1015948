/*
 * Checks that a host-name look-up from makeSystemHostName never answers during the lookUp call. It
 * must later answer exactly once with a non-blank name, and must not answer at all once its
 * context object is destroyed.
 */
#include "platform/host_name.h"

#include "testsupport/test_main.h"

#include <QSysInfo>

class TestHostName : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersWithANameLater();
    void saysNothingOnceItsContextIsGone();
};

void TestHostName::answersWithANameLater()
{
    const auto names = Platform::makeSystemHostName();
    QObject context;
    QStringList answers;
    names->lookUp(&context, [&](const QString &name) { answers.append(name); });
    // The answer arrives only after lookUp has returned.
    QVERIFY(answers.isEmpty()); // never during the call
    VEL_TRY_COMPARE(answers.size(), 1);
    QVERIFY(!answers.first().trimmed().isEmpty());
}

void TestHostName::saysNothingOnceItsContextIsGone()
{
    const auto names = Platform::makeSystemHostName();
    int answers = 0;
    {
        QObject context;
        // The context is destroyed at the end of this block, before any answer could be delivered.
        names->lookUp(&context, [&](const QString &) { ++answers; });
    }
    // Another look-up that must come proves the first had its chance.
    QObject later;
    bool done = false;
    names->lookUp(&later, [&](const QString &) { done = true; });
    VEL_TRY_VERIFY(done);
    // The second look-up has been answered, yet the first callback never ran.
    QCOMPARE(answers, 0);
}

VEL_TEST_MAIN_CORE(TestHostName)
#include "test_host_name.moc"
