// The globs of the shared MIME database's glob file that decide a name by more than its
// ending, read with bounds: the file is another program's.

#include "core/mime_comment.h"
#include "core/mime_globs.h"

#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"
#include "testsupport/watchdog.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>

#include <sys/stat.h>

using namespace Core;

namespace {

QStringList globsOf(const QByteArray &contents, qsizetype most = 1024)
{
    QBuffer file;
    file.setData(contents);
    file.open(QIODevice::ReadOnly);
    return shapedMimeGlobs(file, most);
}

// The user's own MIME data folder, in a temporary tree, for as long as it lives.
struct UserMimeFolder
{
    TestSupport::TempTree tree;
    QByteArray oldHome = qgetenv("XDG_DATA_HOME");
    UserMimeFolder() { qputenv("XDG_DATA_HOME", QFile::encodeName(tree.root())); }
    ~UserMimeFolder() { qputenv("XDG_DATA_HOME", oldHome); }

    // Puts at `relative` (under mime/) what the row names: a FIFO, a link to an endless
    // device, a file larger than any of the database's, or a file holding `content`.
    void plant(const QString &relative, const QString &kind, const QByteArray &content)
    {
        const QString name = QStringLiteral("mime/") + relative;
        tree.folder(name.section(QLatin1Char('/'), 0, -2));
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(tree.path(name)).constData(), 0600), 0);
        else if (kind == u"zero")
            tree.symlink(name, QStringLiteral("/dev/zero"));
        else if (kind == u"large")
            tree.file(name, content + QByteArray(5 << 20, '\n'));
        else
            tree.file(name, content);
    }
};

// Which file answers: the user's, the system's (the user's is passed over, as the data
// folders are when no regular file stands there) or neither (the database then does).
enum class MimeAnswer
{
    User,
    System,
    Database
};

void addPlantedKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<MimeAnswer>("answer");
    QTest::newRow("a file of the database") << QStringLiteral("file") << MimeAnswer::User;
    QTest::newRow("a FIFO that nobody writes") << QStringLiteral("fifo") << MimeAnswer::System;
    QTest::newRow("a link to an endless device") << QStringLiteral("zero") << MimeAnswer::System;
    QTest::newRow("larger than any of the database")
        << QStringLiteral("large") << MimeAnswer::Database;
}

} // namespace

Q_DECLARE_METATYPE(MimeAnswer)

class TestMimeGlobs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shapedGlobsAreKept();
    void plantedFilesAreReadWithBounds_data();
    void plantedFilesAreReadWithBounds();
    void installedGlobFilesAreNeverWaitedOn_data() { addPlantedKinds(); }
    void installedGlobFilesAreNeverWaitedOn();
    void typeFilesAreNeverWaitedOn_data() { addPlantedKinds(); }
    void typeFilesAreNeverWaitedOn();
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

// Another program, or the user, may put anything under the user's MIME data folder: what
// is no small regular file is never waited on nor read whole.
void TestMimeGlobs::installedGlobFilesAreNeverWaitedOn()
{
    QFETCH(QString, kind);
    QFETCH(MimeAnswer, answer);
    UserMimeFolder user;
    user.plant(QStringLiteral("globs2"), kind, "50:text/x-planted:planted*\n");
    const TestSupport::Watchdog watchdog("reading the MIME glob files");
    const std::optional<QStringList> globs = installedShapedMimeGlobs(1024);
    QCOMPARE(globs.has_value(), answer != MimeAnswer::Database);
    if (globs)
        QCOMPARE(globs->contains(QStringLiteral("planted*")), answer == MimeAnswer::User);
}

// A type's own file gives its translated description; one that cannot be read leaves it
// to the database's English one.
void TestMimeGlobs::typeFilesAreNeverWaitedOn()
{
    QFETCH(QString, kind);
    QFETCH(MimeAnswer, answer);
    const QMimeType text = QMimeDatabase().mimeTypeForName(QStringLiteral("text/plain"));
    QVERIFY(text.isValid());
    const QString system = mimeComment(text, {QStringLiteral("de")});
    UserMimeFolder user;
    user.plant(
        QStringLiteral("text/plain.xml"), kind,
        R"(<?xml version="1.0"?><mime-type xmlns="http://www.freedesktop.org/standards/shared-mime-info" type="text/plain"><comment xml:lang="de">Eigener Text</comment></mime-type>)");
    const TestSupport::Watchdog watchdog("reading a MIME type's file");
    const QString expected = answer == MimeAnswer::User     ? QStringLiteral("Eigener Text")
                             : answer == MimeAnswer::System ? system
                                                            : text.comment();
    QCOMPARE(mimeComment(text, {QStringLiteral("de")}), expected);
}

VEL_TEST_MAIN_CORE(TestMimeGlobs)
#include "test_mime_globs.moc"
