// A normal run prints warnings only: debugging and information lines (hundreds of
// pointer and key lines in a few minutes) appear only when QT_LOGGING_RULES asks.

#include "core/logging.h"

#include "testsupport/test_main.h"

#include <QTest>

class TestLogging : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QLoggingCategory::setFilterRules({}); }

    void categoriesPrintWarningsOnlyUntilARuleTurnsThemOn()
    {
        if (qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
            QSKIP("QT_LOGGING_RULES is set for this run");
        const QList<const QLoggingCategory *> categories{
            &lcSettings(), &lcFiles(),     &lcWatcher(),  &lcPlatform(),
            &lcWindow(),   &lcPaneFocus(), &lcTerminal(), &lcTerminalKeys(),
            &lcSidebar(),  &lcRemote(),    &lcRelay()};
        for (const QLoggingCategory *category : categories) {
            QVERIFY2(!category->isInfoEnabled() && !category->isDebugEnabled(),
                     category->categoryName());
            QVERIFY2(category->isWarningEnabled(), category->categoryName());
        }
        QLoggingCategory::setFilterRules(QStringLiteral("com.tessaline.app.*=true"));
        QVERIFY(lcPaneFocus().isInfoEnabled());
        QVERIFY(lcTerminalKeys().isDebugEnabled());
    }
};

VEL_TEST_MAIN_CORE(TestLogging)
#include "test_logging.moc"
