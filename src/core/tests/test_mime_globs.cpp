// The globs of the shared MIME database's glob file that decide a name by more than its
// ending, read with bounds: the file is another program's.

#include "core/mime_globs.h"

#include "testsupport/test_main.h"

#include <QBuffer>

using namespace Core;

namespace {

QStringList globsOf(const QByteArray &contents, qsizetype most = 1024)
{
    QBuffer file;
    file.setData(contents);
    file.open(QIODevice::ReadOnly);
    return shapedMimeGlobs(file, most);
}

} // namespace

class TestMimeGlobs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shapedGlobsAreKept();
    void plantedFilesAreReadWithBounds_data();
    void plantedFilesAreReadWithBounds();
};

void TestMimeGlobs::shapedGlobsAreKept()
{
    const QByteArray file = "# This file was automatically generated\n"
                            "50:text/x-makefile:makefile\n"
                            "50:text/x-readme:README*:cs\n"
                            "50:text/plain:*.txt\n"
                            "50:application/x-trash:*~\n"
                            "broken line\n"
                            "50:text/x-log:*.log.*";
    QCOMPARE(globsOf(file), (QStringList{QStringLiteral("makefile"), QStringLiteral("README*"),
                                         QStringLiteral("*~"), QStringLiteral("*.log.*")}));
}

void TestMimeGlobs::plantedFilesAreReadWithBounds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("globs");
    QByteArray many;
    QStringList first;
    for (int i = 0; i < 200000; ++i) {
        const QByteArray glob = "x" + QByteArray::number(i) + "?";
        many += "50:text/x-planted:" + glob + '\n';
        if (i < 1024)
            first.append(QString::fromLatin1(glob));
    }
    QTest::newRow("200,000 shaped globs: the first 1024") << many << first;
    QTest::newRow("a line longer than any glob is left out, the next is read")
        << "50:text/x-long:" + QByteArray(5000, 'a') + "?\n50:text/x-next:next*\n"
        << QStringList{QStringLiteral("next*")};
    QTest::newRow("nothing past 4 MB") << QByteArray(5 << 20, '\n') + "50:text/x-late:late*\n"
                                       << QStringList();
}

void TestMimeGlobs::plantedFilesAreReadWithBounds()
{
    QFETCH(QByteArray, file);
    QTEST(globsOf(file), "globs");
}

VEL_TEST_MAIN_CORE(TestMimeGlobs)
#include "test_mime_globs.moc"
