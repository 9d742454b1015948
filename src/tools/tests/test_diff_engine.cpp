// The diff engine: the line diff's order against a plain table, its limits, the text
// probe, the byte comparison and the folder comparison over real trees.

#include "tools/diff_engine.h"

#include "platform/file_system.h"
#include "platform/path_codec.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Tools;

namespace {

// The machine's file system, which the diffs read through.
Platform::FileSystem &disk()
{
    static const std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    return *fileSystem;
}

// The diff as "<marker><text>" lines, the way people read one.
QStringList shown(const QList<DiffLine> &lines)
{
    QStringList out;
    for (const DiffLine &line : lines) {
        const char marker = line.kind == DiffLineKind::Common  ? ' '
                            : line.kind == DiffLineKind::Added ? '+'
                                                               : '-';
        out.append(QLatin1Char(marker) + line.text);
    }
    return out;
}

// The textbook diff: the whole (m+1) x (n+1) table of suffix lengths, walked from the
// start, removing before adding where either keeps the length. Lines are compared by
// number, since the table takes m x n comparisons.
QStringList tableDiff(const QStringList &a, const QStringList &b)
{
    QHash<QString, int> numbers;
    const auto numbered = [&numbers](const QStringList &lines) {
        std::vector<int> out;
        out.reserve(size_t(lines.size()));
        for (const QString &line : lines) {
            auto known = numbers.constFind(line);
            if (known == numbers.cend())
                known = numbers.insert(line, int(numbers.size()));
            out.push_back(known.value());
        }
        return out;
    };
    const std::vector<int> x = numbered(a);
    const std::vector<int> y = numbered(b);
    const size_t m = x.size();
    const size_t n = y.size();
    const size_t width = n + 1;
    std::vector<int> t((m + 1) * width, 0);
    for (size_t i = m; i-- > 0;) {
        int *row = t.data() + i * width;
        const int *below = row + width;
        for (size_t j = n; j-- > 0;)
            row[j] = x[i] == y[j] ? below[j + 1] + 1 : std::max(below[j], row[j + 1]);
    }
    QStringList out;
    size_t i = 0;
    size_t j = 0;
    while (i < m && j < n) {
        if (x[i] == y[j]) {
            out << QLatin1Char(' ') + a[qsizetype(i++)];
            ++j;
        } else if (t[(i + 1) * width + j] >= t[i * width + j + 1]) {
            out << QLatin1Char('-') + a[qsizetype(i++)];
        } else {
            out << QLatin1Char('+') + b[qsizetype(j++)];
        }
    }
    while (i < m)
        out << QLatin1Char('-') + a[qsizetype(i++)];
    while (j < n)
        out << QLatin1Char('+') + b[qsizetype(j++)];
    return out;
}

QStringList list(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *text : texts)
        out << QString::fromUtf8(text);
    return out;
}

QStringList split(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char(','));
}

QString writeFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

QByteArray numberedLines(int count, bool finalLineFeed)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += "line " + QByteArray::number(i);
        if (i + 1 < count || finalLineFeed)
            text += '\n';
    }
    return text;
}

QString makeFifo(const QString &folder)
{
    const QString path = folder + QStringLiteral("/pipe.txt");
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make a FIFO");
    return path;
}

QStringList rowsOf(const QList<FolderDiffEntry> &entries)
{
    QStringList out;
    for (const FolderDiffEntry &e : entries) {
        static const char *const names[] = {"onlyLeft", "onlyRight", "different", "identical"};
        out << e.relativePath + QLatin1Char(' ') + QLatin1String(names[int(e.status)]);
    }
    return out;
}

} // namespace

class TestDiffEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lineOrder_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two empty files are one common empty line")
            << QStringList{QString()} << QStringList{QString()} << QStringList{QStringLiteral(" ")};
        QTest::newRow("a final line feed adds an empty line")
            << split("a,b") << split("a,b,") << split(" a, b,+");
        QTest::newRow("a changed line is removed before it is added")
            << split("x") << split("y") << split("-x,+y");
        QTest::newRow("a changed block removes all its lines first")
            << split("a,b,c,d") << split("a,x,y,d") << split(" a,-b,-c,+x,+y, d");
        QTest::newRow("a repeated line is paired from the start")
            << split("A") << split("A,A") << split(" A,+A");
        QTest::newRow("a repeated line before a change")
            << split("A,A,B") << split("A,B,B") << split(" A,-A, B,+B");
        QTest::newRow("case and spaces count")
            << split("a ,B") << split("a,b") << split("-a ,-B,+a,+b");
        QTest::newRow("a carriage return counts")
            << QStringList{QStringLiteral("a\r")} << split("a") << list({"-a\r", "+a"});
        QTest::newRow("canonically equal spellings are one line")
            << QStringList{QStringLiteral("caf\u00e9")} << QStringList{QStringLiteral("cafe\u0301")}
            << QStringList{QStringLiteral(" caf\u00e9")};
    }

    void lineOrder()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(QStringList, expected);
        const auto diff = lcsDiff(left, right);
        QVERIFY(diff);
        QCOMPARE(shown(*diff), expected);
        for (qsizetype i = 0; i < diff->size(); ++i)
            QCOMPARE(diff->at(i).id, i);
    }

    // Random lines over a few letters, so that ties are everywhere, and over more than
    // one word of 64 lines, so that the carries between words count. Sides far apart
    // take the table; sides a few changes apart take the search from the ends.
    void lineOrderMatchesThePlainTable()
    {
        QRandomGenerator random(20261213);
        const auto lines = [&random](int count, int letters) {
            QStringList out;
            for (int i = 0; i < count; ++i)
                out << QString(QChar(u'a' + random.bounded(letters)));
            return out;
        };
        for (int round = 0; round < 300; ++round) {
            const int most = round % 3 == 0 ? 200 : 12;
            const int letters = 1 + round % 5;
            const QStringList a = lines(int(random.bounded(most + 1)), letters);
            const QStringList b = lines(int(random.bounded(most + 1)), letters);
            const auto diff = lcsDiff(a, b);
            QVERIFY(diff);
            QCOMPARE(shown(*diff), tableDiff(a, b));
        }
        for (int round = 0; round < 100; ++round) {
            const int letters = 2 + round % 4;
            const QStringList a = lines(300 + int(random.bounded(400)), letters);
            QStringList b = a;
            for (int change = int(random.bounded(8)); change >= 0; --change) {
                const auto at = qsizetype(random.bounded(int(b.size()) + 1));
                const qsizetype removed = std::min<qsizetype>(random.bounded(3), b.size() - at);
                b.remove(at, removed);
                for (const QString &line : lines(int(random.bounded(3)), letters))
                    b.insert(at, line);
            }
            const auto diff = lcsDiff(a, b);
            QVERIFY(diff);
            QCOMPARE(shown(*diff), tableDiff(a, b));
        }
    }

    // Lines found on one side only are left out of what the walk asks, and the walk
    // still takes the plain table's turns around them: few letters shared by both sides
    // (ties everywhere) among many lines each side has alone, changed in a few places
    // (the search from the ends) or throughout (the table).
    void linesOnOneSideKeepThePlainTablesOrder()
    {
        QRandomGenerator random(5318008);
        int unique = 0;
        const auto line = [&](int letters) {
            if (random.bounded(3) == 0)
                return QStringLiteral("only %1").arg(++unique);
            return QString(QChar(u'a' + random.bounded(letters)));
        };
        for (int round = 0; round < 200; ++round) {
            const int letters = 1 + round % 4;
            QStringList a;
            for (int i = int(random.bounded(400)); i > 0; --i)
                a << line(letters);
            QStringList b = a;
            const int changes = round % 2 == 0 ? 1 + int(random.bounded(6)) : 150;
            for (int change = 0; change < changes; ++change) {
                const auto at = qsizetype(random.bounded(int(b.size()) + 1));
                b.remove(at, std::min<qsizetype>(random.bounded(4), b.size() - at));
                for (int added = int(random.bounded(4)); added > 0; --added)
                    b.insert(at, line(letters));
            }
            const auto diff = lcsDiff(a, b);
            QVERIFY(diff);
            QCOMPARE(shown(*diff), tableDiff(a, b));
        }
    }

    // The line diff of two files reads them into one buffer each and numbers their
    // lines by their bytes; it must give what the plain table gives for the same lines,
    // including where the files share their ends and the walk pairs the lines left.
    void fileDiffMatchesThePlainTable()
    {
        QTemporaryDir dir;
        QRandomGenerator random(131213);
        static const char *const words[] = {"a", "b", "caf\xc3\xa9", "\xe6\x97\xa5", ""};
        for (int round = 0; round < 200; ++round) {
            const auto text = [&random](int count) {
                QByteArray out;
                for (int i = 0; i < count; ++i)
                    out += QByteArray(words[random.bounded(5)]) + (i + 1 < count ? "\n" : "");
                return out;
            };
            const QByteArray shared = text(int(random.bounded(4)));
            const QByteArray a = text(int(random.bounded(30))) + "\n" + shared;
            const QByteArray b = text(int(random.bounded(30))) + "\n" + shared;
            const auto diff = lineDiff(disk(), writeFile(dir.path(), QStringLiteral("a"), a),
                                       writeFile(dir.path(), QStringLiteral("b"), b));
            QVERIFY(diff);
            QCOMPARE(shown(*diff), tableDiff(QString::fromUtf8(a).split(u'\n'),
                                             QString::fromUtf8(b).split(u'\n')));
        }
    }

    // Lines are equal as Unicode text when read from files too: a composed and a
    // decomposed spelling are one line, shown as the left file spells it.
    void fileLinesAreCanonicallyEqual()
    {
        QTemporaryDir dir;
        const QString composed =
            writeFile(dir.path(), QStringLiteral("c"), "caf\xc3\xa9\n\xe3\x81\x8c\nx");
        const QString decomposed =
            writeFile(dir.path(), QStringLiteral("d"), "cafe\xcc\x81\n\xe3\x81\x8b\xe3\x82\x99\ny");
        QCOMPARE(shown(*lineDiff(disk(), decomposed, composed)),
                 (QStringList{QStringLiteral(" cafe\u0301"), QStringLiteral(" \u304b\u3099"),
                              QStringLiteral("-y"), QStringLiteral("+x")}));
    }

    // Large files are read a megabyte at a time with their lines counted as they come:
    // long lines over several reads are whole, and a file with too many lines is
    // refused.
    void largeFilesAreReadWhole()
    {
        QTemporaryDir dir;
        QByteArray longLines;
        for (int i = 0; i < 5000; ++i)
            longLines += QByteArray(700, char('a' + i % 26)) + QByteArray::number(i) +
                         (i + 1 < 5000 ? "\n" : "");
        QByteArray changed = longLines;
        changed.replace(2 * 1024 * 1024, 1, "!");
        const QString a = writeFile(dir.path(), QStringLiteral("a"), longLines);
        const QString b = writeFile(dir.path(), QStringLiteral("b"), changed);
        const auto diff = lineDiff(disk(), a, b);
        QVERIFY(diff);
        QCOMPARE(shown(*diff), tableDiff(QString::fromLatin1(longLines).split(u'\n'),
                                         QString::fromLatin1(changed).split(u'\n')));
        const QString many =
            writeFile(dir.path(), QStringLiteral("many"), QByteArray(3 * 1024 * 1024, '\n'));
        QVERIFY(!lineDiff(disk(), many, a));
    }

    void lineLimits()
    {
        QTemporaryDir dir;
        const QString small = writeFile(dir.path(), QStringLiteral("small"), "line 0\n");
        const QString exact =
            writeFile(dir.path(), QStringLiteral("5000"), numberedLines(5000, false));
        const QString over =
            writeFile(dir.path(), QStringLiteral("5001"), numberedLines(5000, true));
        const auto diffed = lineDiff(disk(), exact, small);
        QVERIFY(diffed);
        QCOMPARE(diffed->size(), 5000 + 1);
        QVERIFY(!lineDiff(disk(), over, small));
        QVERIFY(!lineDiff(disk(), small, over));
        // The largest pair diffs, and the engine agrees with the plain table on it.
        const QStringList a = QString::fromUtf8(numberedLines(5000, false)).split(u'\n');
        QStringList b = a;
        for (qsizetype i = 0; i < b.size(); i += 7)
            b[i] += QStringLiteral(" changed");
        QCOMPARE(shown(*lcsDiff(a, b)), tableDiff(a, b));
    }

    // A line feed ends no line: it parts two, so a file that ends with one has an empty
    // last line that the same text without it lacks. Either way the file differs.
    void finalLineFeed_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("only on the right")
            << QByteArray("a\nb") << QByteArray("a\nb\n") << split(" a, b,+");
        QTest::newRow("only on the left")
            << QByteArray("a\nb\n") << QByteArray("a\nb") << split(" a, b,-");
        QTest::newRow("a line after it on the right")
            << QByteArray("a\nb") << QByteArray("a\nb\nc") << split(" a, b,+c");
        QTest::newRow("one line feed against nothing")
            << QByteArray() << QByteArray("\n") << split(" ,+");
    }
    void finalLineFeed()
    {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const auto diff = lineDiff(disk(), writeFile(dir.path(), QStringLiteral("l"), left),
                                   writeFile(dir.path(), QStringLiteral("r"), right));
        QVERIFY(diff);
        QCOMPARE(shown(*diff), expected);
    }

    void lineDiffRefusals()
    {
        QTemporaryDir dir;
        const QString text = writeFile(dir.path(), QStringLiteral("a.txt"), "a\nb\n");
        const QString latin1 = writeFile(dir.path(), QStringLiteral("l.txt"), "caf\xe9\n");
        QVERIFY(lineDiff(disk(), text, text));
        QVERIFY(!lineDiff(disk(), text, latin1));
        QVERIFY(!lineDiff(disk(), text, dir.path() + QStringLiteral("/missing")));
        QVERIFY(!lineDiff(disk(), text, dir.path()));
        // A FIFO named like a text file is refused at once, not waited on.
        QVERIFY(!lineDiff(disk(), text, makeFifo(dir.path())));
    }

    // A byte-order mark is part of the first line, so a file never reads as identical
    // to one whose bytes differ.
    void byteOrderMarkIsText()
    {
        QTemporaryDir dir;
        const QString marked = writeFile(dir.path(), QStringLiteral("m"),
                                         "\xef\xbb\xbf"
                                         "a\n");
        const QString plain = writeFile(dir.path(), QStringLiteral("p"), "a\n");
        QVERIFY(isTextFile(disk(), marked));
        QCOMPARE(
            shown(*lineDiff(disk(), marked, plain)),
            (QStringList{QStringLiteral("-\ufeffa"), QStringLiteral("+a"), QStringLiteral(" ")}));
    }

    void textProbe_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("text");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("utf-8") << QByteArray("日本語\n") << true;
        QTest::newRow("0 byte at the start") << QByteArray("ab\0cd", 5) << false;
        QTest::newRow("0 byte after the sample")
            << QByteArray(8192, 'a') + QByteArray(1, '\0') << true;
        QTest::newRow("latin-1") << QByteArray("caf\xe9") << false;
        QTest::newRow("four-byte character") << QByteArray("a\xf0\x9f\x98\x80") << true;
        QTest::newRow("noncharacter U+FFFF") << QByteArray("\xef\xbf\xbf") << true;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false;
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("lone continuation byte") << QByteArray("abcdefgh\x80") << false;
        // The sample is judged as it was read: a character cut by its end spoils it.
        QTest::newRow("character cut by the sample's end")
            << QByteArray(8191, 'a') + QByteArray("\xc3\xa9") << false;
    }

    void textProbe()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, text);
        QTemporaryDir dir;
        QCOMPARE(isTextFile(disk(), writeFile(dir.path(), QStringLiteral("f"), bytes)), text);
    }

    // Only regular files are probed: anything else is not text, and a FIFO does not
    // hold the probe up.
    void textProbeOfOtherThings()
    {
        QTemporaryDir dir;
        QVERIFY(!isTextFile(disk(), dir.path() + QStringLiteral("/missing")));
        QVERIFY(!isTextFile(disk(), dir.path()));
        QVERIFY(!isTextFile(disk(), makeFifo(dir.path())));
    }

    void byteComparison()
    {
        QTemporaryDir dir;
        QByteArray big(3 * DiffLimits::comparisonChunk + 17, 'x');
        const QString a = writeFile(dir.path(), QStringLiteral("a"), big);
        const QString same = writeFile(dir.path(), QStringLiteral("same"), big);
        big[big.size() - 1] = 'y';
        const QString lastByte = writeFile(dir.path(), QStringLiteral("last"), big);
        const QString shorter = writeFile(dir.path(), QStringLiteral("short"), big.left(10));
        const QString empty = writeFile(dir.path(), QStringLiteral("empty"), {});
        QVERIFY(filesHaveSameContents(disk(), a, same));
        QVERIFY(filesHaveSameContents(disk(), empty, empty));
        QVERIFY(!filesHaveSameContents(disk(), a, lastByte));
        QVERIFY(!filesHaveSameContents(disk(), a, shorter));
        QVERIFY(!filesHaveSameContents(disk(), a, dir.path() + QStringLiteral("/missing")));
        QVERIFY(!filesHaveSameContents(disk(), empty, makeFifo(dir.path())));
    }

    // This process's memory file claims a size of 0, like an empty file, and its first
    // read fails: a failed read is no proof of equal contents.
    void readErrorIsNotSameContents()
    {
        QTemporaryDir dir;
        const QString empty = writeFile(dir.path(), QStringLiteral("empty"), {});
        QCOMPARE(QFileInfo(QStringLiteral("/proc/self/mem")).size(), 0);
        QVERIFY(!filesHaveSameContents(disk(), empty, QStringLiteral("/proc/self/mem")));
        QVERIFY(!filesHaveSameContents(disk(), QStringLiteral("/proc/self/mem"),
                                       QStringLiteral("/proc/self/mem")));
    }

    void folderComparison_data()
    {
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("right");
        QTest::addColumn<QStringList>("expected");
        // "name" writes a file holding its name, "name=text" one holding the text.
        QTest::newRow("hidden files and folders are not compared")
            << list({"a", ".git/config=x", ".hidden=1"}) << list({"a", ".git/config=y", ".other"})
            << list({"a identical"});
        QTest::newRow("a file against a folder of that name")
            << list({"b"}) << list({"b/c"}) << list({"b onlyLeft", "b/c onlyRight"});
        QTest::newRow("letter case tells names apart")
            << list({"A.txt"}) << list({"a.txt"}) << list({"A.txt onlyLeft", "a.txt onlyRight"});
        QTest::newRow("numbers sort by value, case ignored")
            << list({"file10", "File9=x", "file1"}) << list({"file10=y", "File9=x"})
            << list({"file1 onlyLeft", "File9 identical", "file10 different"});
        QTest::newRow("a composed name matches its decomposed spelling, shown as on the left")
            << list({"caf\u00e9"}) << list({"cafe\u0301"}) << list({"caf\u00e9 identical"});
        QTest::newRow("a folder holding both spellings keeps both")
            << list({"caf\u00e9", "cafe\u0301=other"}) << list({"caf\u00e9"})
            << list({"cafe\u0301 onlyLeft", "caf\u00e9 identical"});
        QTest::newRow("empty folders show nothing")
            << list({"x/"}) << list({"y/"}) << QStringList{};
    }

    void folderComparison()
    {
        QFETCH(QStringList, left);
        QFETCH(QStringList, right);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const auto fill = [&dir](const QString &side, const QStringList &entries) {
            const QString root = dir.path() + QLatin1Char('/') + side;
            QDir().mkpath(root);
            for (const QString &entry : entries) {
                if (entry.endsWith(QLatin1Char('/'))) {
                    QDir().mkpath(root + QLatin1Char('/') + entry);
                    continue;
                }
                const QString name = entry.section(QLatin1Char('='), 0, 0);
                const QString text = entry.contains(QLatin1Char('='))
                                         ? entry.section(QLatin1Char('='), 1)
                                         : name.normalized(QString::NormalizationForm_C);
                writeFile(root, name, text.toUtf8());
            }
            return root;
        };
        const QString l = fill(QStringLiteral("left"), left);
        const QString r = fill(QStringLiteral("right"), right);
        QCOMPARE(rowsOf(folderDiff(disk(), l, r, 1)), expected);
        QCOMPARE(rowsOf(folderDiff(disk(), l, r, 4)), expected);
    }

    // Links are neither followed nor listed: one to a file outside the tree shows on
    // neither side, and one to a folder does not lead the walk out of the tree.
    void linksAreNotWalked()
    {
        QTemporaryDir dir;
        const QString outside = writeFile(dir.path(), QStringLiteral("outside/secret"), "s");
        const QString root = dir.path() + QStringLiteral("/root");
        writeFile(root, QStringLiteral("plain"), "p");
        QVERIFY(QFile::link(outside, root + QStringLiteral("/to-file")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/outside"),
                            root + QStringLiteral("/to-folder")));
        QCOMPARE(regularFiles(disk(), root).keys(), QStringList{QStringLiteral("plain")});
    }

    // A name that is not UTF-8 is kept byte for byte, so both sides compare the very
    // files the walk found.
    void nameThatIsNotUtf8IsCompared()
    {
        QTemporaryDir dir;
        for (const char *side : {"/l", "/r"}) {
            const QByteArray folder = QFile::encodeName(dir.path()) + side;
            ::mkdir(folder.constData(), 0700);
            const int fd =
                ::open(QByteArray(folder + "/caf\xe9").constData(), O_WRONLY | O_CREAT, 0600);
            QVERIFY(fd >= 0 && ::write(fd, side, 2) == 2);
            ::close(fd);
        }
        const auto rows = folderDiff(disk(), dir.path() + QStringLiteral("/l"),
                                     dir.path() + QStringLiteral("/r"), 1);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(Platform::PathCodec::encode(rows[0].relativePath), QByteArray("caf\xe9"));
        QCOMPARE(rows[0].status, FolderDiffStatus::Different);
        // The temporary folder cannot name such a file to remove it.
        for (const char *side : {"/l", "/r"})
            ::unlink(QByteArray(QFile::encodeName(dir.path()) + side + "/caf\xe9").constData());
    }

    // Trees deeper than the descriptors the process may hold: each walk held every folder
    // above it open, passed the folders past that point over as unreadable, and two
    // trees that differ only there compared as identical. Each level holds a file on
    // either side of its folder, so the walk comes back to every level.
    void treesDeeperThanTheOpenFilesAllowedAreComparedWhole()
    {
        QTemporaryDir dir;
        constexpr int depth = 300;
        for (const char *side : {"/l", "/r"}) {
            QByteArray folder = QFile::encodeName(dir.path()) + side;
            QVERIFY(::mkdir(folder.constData(), 0700) == 0);
            for (int level = 0; level < depth; ++level) {
                for (const char *name : {"/a", "/z"}) {
                    const int fd = ::open(QByteArray(folder + name).constData(),
                                          O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
                    const QByteArray text = level == depth - 1 ? QByteArray(side) : "same";
                    QVERIFY(fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) > 0);
                    ::close(fd);
                }
                folder += "/d";
                QVERIFY(::mkdir(folder.constData(), 0700) == 0);
            }
        }
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
        const rlimit few{128, limit.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &few), 0);
        const QList<FolderDiffEntry> rows = folderDiff(disk(), dir.path() + QStringLiteral("/l"),
                                                       dir.path() + QStringLiteral("/r"), 2);
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
        QCOMPARE(rows.size(), 2 * depth);
        const QString deepest = QStringLiteral("d/").repeated(depth - 1);
        for (const FolderDiffEntry &row : rows) {
            const bool last = row.relativePath.startsWith(deepest);
            QCOMPARE(row.status, last ? FolderDiffStatus::Different : FolderDiffStatus::Identical);
        }
    }

    void walkStopsAtItsLimit()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        for (int folder = 0; folder <= 50; ++folder) {
            const QByteArray sub = root + "/d" + QByteArray::number(folder);
            ::mkdir(sub.constData(), 0700);
            for (int i = 0; i < 1000; ++i) {
                const QByteArray path = sub + "/f" + QByteArray::number(i);
                ::close(::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            }
        }
        QCOMPARE(regularFiles(disk(), dir.path()).size(), DiffLimits::maxWalkedFiles);
    }
};

VEL_TEST_MAIN_CORE(TestDiffEngine)
#include "test_diff_engine.moc"
