/*
 * Checks the Linux extended-attribute wrapper on a temporary tree, skipping where the file system
 * refuses user attributes. An unset name reads as absent with no error, while a missing file gives
 * ENOENT. A write through a symbolic link lands on its target, and a second removal reports
 * ENODATA.
 */
#include "platform/extended_attributes.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <cerrno>

using namespace Platform;

class TestExtendedAttributes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void absentValueIsNotAnError();
    void writesReadsAndRemovesThroughLinks();
};

void TestExtendedAttributes::absentValueIsNotAnError()
{
    const auto attributes = makeLinuxExtendedAttributes();
    TestSupport::TempTree tree;
    const QString file = tree.file(QStringLiteral("plain"));
    if (!supportsUserAttributes(file))
        QSKIP("this file system refuses user attributes");
    QVERIFY(attributes->read(file, "velmora.none").isAbsent());
    const AttributeValue missing =
        attributes->read(tree.path(QStringLiteral("missing")), "velmora.none");
    QVERIFY(!missing.isAbsent());
    QCOMPARE(missing.error, ENOENT);
}

void TestExtendedAttributes::writesReadsAndRemovesThroughLinks()
{
    const auto attributes = makeLinuxExtendedAttributes();
    TestSupport::TempTree tree;
    const QString file = tree.file(QStringLiteral("target"));
    if (!supportsUserAttributes(file))
        QSKIP("this file system refuses user attributes");
    const QString link = tree.symlink(QStringLiteral("link"), file);
    // Eight bytes that begin with a zero byte, so a value cut at the first NUL or read as text
    // would fail the comparison.
    const QByteArray value("\x00\x01binary", 8);
    QCOMPARE(attributes->write(link, "velmora.test", value), 0);
    QCOMPARE(attributes->read(file, "velmora.test").value, std::optional(value));
    QCOMPARE(attributes->remove(file, "velmora.test"), 0);
    QVERIFY(attributes->read(link, "velmora.test").isAbsent());
    QCOMPARE(attributes->remove(file, "velmora.test"), ENODATA);
}

VEL_TEST_MAIN_CORE(TestExtendedAttributes)
#include "test_extended_attributes.moc"
