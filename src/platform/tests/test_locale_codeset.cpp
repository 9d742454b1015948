/*
 * Checks that Platform::ensureUtf8CharacterType turns a plain C locale's character type into
 * UTF-8, exporting it in LC_CTYPE for child processes, and that it leaves the environment alone
 * when the character type is already UTF-8.
 */
#include "platform/locale_codeset.h"

#include "testsupport/test_main.h"

#include <clocale>
#include <cstring>
#include <langinfo.h>

class TestLocaleCodeset : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void plainCLocaleGetsAUtf8CharacterType();
};

void TestLocaleCodeset::plainCLocaleGetsAUtf8CharacterType()
{
    qputenv("LC_ALL", "C");
    qunsetenv("LC_CTYPE");
    qputenv("LC_MESSAGES", "C");
    // An empty name makes setlocale read the variables just set, so the check below confirms the
    // process really starts without UTF-8.
    std::setlocale(LC_ALL, "");
    QVERIFY(std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0);

    Platform::ensureUtf8CharacterType();
    QCOMPARE(nl_langinfo(CODESET), "UTF-8");
    // Children (shells, archivers) inherit it; the other categories keep "C".
    QCOMPARE(qgetenv("LC_CTYPE"), QByteArray("C.UTF-8"));
    QVERIFY(qgetenv("LC_ALL").isEmpty());
    QCOMPARE(qgetenv("LANG"), QByteArray("C"));
    QCOMPARE(std::setlocale(LC_MESSAGES, nullptr), "C");

    // Already UTF-8: nothing changes.
    qputenv("LC_CTYPE", "C.UTF-8");
    qunsetenv("LANG");
    Platform::ensureUtf8CharacterType();
    QVERIFY(qgetenv("LANG").isEmpty());
}

VEL_TEST_MAIN_CORE(TestLocaleCodeset)
#include "test_locale_codeset.moc"
