// Files dragged between the assembled window and another program on a real X server. The
// other program is a small X client of our own (xdnd_peer) that speaks the X
// drag-and-drop protocol as any toolkit does, with the real pointer. The test starts its
// own X server and is skipped where none can start.
#include "sidebar/ui/outline_view.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"
#include "window/browser_part.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

using TestSupport::WindowFixture;
using namespace Qt::StringLiterals;

namespace {

// An X server of the test's own (Xvfb) on a display number it picks itself; none where
// it cannot start.
class XvfbServer
{
public:
    XvfbServer() { start(); }
    ~XvfbServer()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // ":N", or empty when no server runs.
    const QByteArray &display() const { return m_display; }

private:
    void start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            const QByteArray fd = QByteArray::number(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1600x1000x24",
                     "-nolisten", "tcp", static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid > 0)
            m_display = readDisplayNumber(fds[0]);
        ::close(fds[0]);
    }

    // The server writes its display number once it takes connections.
    static QByteArray readDisplayNumber(int fd)
    {
        QByteArray number;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!number.endsWith('\n')) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            pollfd in{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&in, 1, int(left.count())) <= 0)
                return {};
            char c;
            if (::read(fd, &c, 1) != 1)
                return {};
            number.append(c);
        }
        return ':' + number.trimmed();
    }

    pid_t m_pid = -1;
    QByteArray m_display;
};

// The window of the real browser on a folder of the fixture's tree, placed at the
// screen's top left; the other program's window goes to its right.
struct DragScene
{
    WindowFixture f;
    QString work;
    QString archive;
    std::unique_ptr<Window::Ui::MainWindow> window;
    QTableView *table = nullptr;

    // Files of the shown folder are written before the window is made: the folder is
    // read once, as the window appears.
    explicit DragScene(const QStringList &workFiles = {})
    {
        work = f.tree.folder(QStringLiteral("work"));
        f.tree.folder(QStringLiteral("work/inbox"));
        for (const QString &name : workFiles)
            f.tree.file(u"work/"_s + name, "r");
        archive = f.tree.folder(QStringLiteral("archive"));
        f.store->addDirectory(archive);
        f.services.parts.makeBrowserView = Window::browserMaker(f.services);
        window = f.makeWindow(App::BrowserTabsModel::Restore::Nothing);
        WindowFixture::tabsOf(window.get()).showUnregisteredFolder(work);
        window->setGeometry(0, 0, 1200, 700);
        window->show();
        table = window->findChild<QTableView *>(QStringLiteral("fileListTable"));
    }

    int rowOf(const QString &name) const
    {
        const QModelIndexList found = table->model()->match(
            table->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        return found.isEmpty() ? -1 : found.first().row();
    }

    // A point on a row's name, on the screen.
    QPoint rowPoint(const QString &name) const
    {
        const QRect cell = table->visualRect(table->model()->index(rowOf(name), 0));
        return table->viewport()->mapToGlobal(QPoint(cell.left() + 60, cell.center().y()));
    }

    QPoint targetPoint(const QString &target) const
    {
        if (target == u"list") {
            QWidget *viewport = table->viewport();
            return viewport->mapToGlobal(QPoint(100, viewport->height() - 10));
        }
        if (target == u"folder row")
            return rowPoint(QStringLiteral("inbox"));
        if (target == u"tab") {
            // One tab shares the strip's width with the New Tab button.
            auto *strip = window->findChild<QWidget *>(QStringLiteral("tabStrip"));
            const int width = strip->width() - 10 - 26;
            return strip->mapToGlobal(QPoint(5 + width / 2, strip->height() / 2));
        }
        auto *outline = window->findChild<Sidebar::Ui::OutlineView *>();
        const QModelIndex row =
            outline->outlineModel().indexOf({f.store->directoryForPath(archive)->id, false});
        return outline->viewport()->mapToGlobal(outline->visualRect(row).center());
    }
};

// What the other program printed, line by line, once it has ended.
QStringList runXdndPeer(const QStringList &arguments)
{
    QProcess peer;
    peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xdnd_peer"), arguments);
    if (!peer.waitForStarted(TestSupport::hangGuardMs))
        return {QStringLiteral("did not start")};
    // The window answers the peer from this event loop while the peer runs.
    QSignalSpy finished(&peer, &QProcess::finished);
    if (!finished.wait(TestSupport::hangGuardMs)) {
        peer.kill();
        peer.waitForFinished(TestSupport::hangGuardMs);
    }
    return QString::fromUtf8(peer.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestX11DragAndDrop : public QObject
{
    Q_OBJECT
public:
    explicit TestX11DragAndDrop(bool hasServer) : m_hasServer(hasServer) {}

private Q_SLOTS:
    void initTestCase();
    void filesDraggedOutReachTheOtherProgram();
    void dropsFromTheOtherProgramTakeOnlyWhatItAllows_data();
    void dropsFromTheOtherProgramTakeOnlyWhatItAllows();
    void aFolderOntoItsOwnSubfolderIsRefusedWhileHovering_data();
    void aFolderOntoItsOwnSubfolderIsRefusedWhileHovering();

private:
    bool m_hasServer;
};

void TestX11DragAndDrop::initTestCase()
{
    if (!m_hasServer)
        QSKIP("no X server: Xvfb could not start");
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/xdnd_peer"))
                .isExecutable());
}

// The other program asks for the files only once they are dropped, after the drag has
// ended on this side.
void TestX11DragAndDrop::filesDraggedOutReachTheOtherProgram()
{
    DragScene s({QStringLiteral("report.txt")});
    const QString file = QDir(s.work).filePath(QStringLiteral("report.txt"));
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get(), TestSupport::hangGuardMs));
    VEL_TRY_VERIFY(s.rowOf(QStringLiteral("report.txt")) >= 0);
    const QPoint from = s.rowPoint(QStringLiteral("report.txt"));
    const QStringList printed =
        runXdndPeer({QStringLiteral("target"), QStringLiteral("1250"), QStringLiteral("100"),
                     QStringLiteral("300"), QStringLiteral("300"), QString::number(from.x()),
                     QString::number(from.y())});
    QCOMPARE(printed,
             QStringList({QStringLiteral("action XdndActionCopy"),
                          u"uri "_s + QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded())}));
    QVERIFY(QFileInfo::exists(file));
}

void TestX11DragAndDrop::dropsFromTheOtherProgramTakeOnlyWhatItAllows_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<bool>("moves");
    QTest::newRow("copy only, onto the list") << u"list"_s << u"Copy"_s << u"work"_s << false;
    QTest::newRow("copy only, onto a folder's row")
        << u"folder row"_s << u"Copy"_s << u"work/inbox"_s << false;
    QTest::newRow("copy only, onto a tab") << u"tab"_s << u"Copy"_s << u"work"_s << false;
    QTest::newRow("copy only, onto a sidebar folder")
        << u"sidebar"_s << u"Copy"_s << u"archive"_s << false;
    QTest::newRow("move allowed, onto the list") << u"list"_s << u"Move"_s << u"work"_s << true;
}

void TestX11DragAndDrop::dropsFromTheOtherProgramTakeOnlyWhatItAllows()
{
    QFETCH(QString, target);
    QFETCH(QString, allowed);
    QFETCH(QString, destination);
    QFETCH(bool, moves);
    DragScene s;
    const QString file = s.f.tree.file(QStringLiteral("elsewhere/photo.jpg"), "picture");
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get(), TestSupport::hangGuardMs));
    VEL_TRY_VERIFY(s.rowOf(QStringLiteral("inbox")) >= 0);
    const QPoint at = s.targetPoint(target);
    const QStringList printed =
        runXdndPeer({QStringLiteral("source"), QString::number(s.window->winId()),
                     QString::number(at.x()), QString::number(at.y()), allowed,
                     QString::fromLatin1(QUrl::fromLocalFile(file).toEncoded())});
    QCOMPARE(printed.value(0).section(u' ', 0, 1), QStringLiteral("status accepted"));
    QVERIFY2(printed.value(1).startsWith(u"finished accepted"), qPrintable(printed.join(u'|')));
    // Whatever was done is reported as what the source allowed.
    QCOMPARE(printed.value(1).section(u' ', 2), u"XdndAction"_s + allowed);
    const QString arrived = destination + QStringLiteral("/photo.jpg");
    VEL_TRY_COMPARE(s.f.tree.read(arrived), QByteArray("picture"));
    QCOMPARE(QFileInfo::exists(file), !moves);
}

void TestX11DragAndDrop::aFolderOntoItsOwnSubfolderIsRefusedWhileHovering_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("the folder onto its subfolder's row") << u"folder row"_s;
    QTest::newRow("a subfolder onto the list of its own folder") << u"list"_s;
    QTest::newRow("a web address") << u"web"_s;
}

// The other program hears "refused": while it hovers where nothing can be taken at all,
// else at the latest for its drop, which it makes as soon as it hears the first answer
// (that the view takes the drag there for now). A source told of a move would delete its
// originals.
void TestX11DragAndDrop::aFolderOntoItsOwnSubfolderIsRefusedWhileHovering()
{
    QFETCH(QString, target);
    DragScene s;
    QVERIFY(QTest::qWaitForWindowExposed(s.window.get(), TestSupport::hangGuardMs));
    VEL_TRY_VERIFY(s.rowOf(QStringLiteral("inbox")) >= 0);
    const bool web = target == u"web";
    const QPoint at = s.targetPoint(web ? u"list"_s : target);
    const QString dragged = target == u"folder row" ? s.work : s.work + u"/inbox"_s;
    const QByteArray uri = web ? QByteArray("https://example.org/photo.jpg")
                               : QUrl::fromLocalFile(dragged).toEncoded();
    const QStringList printed = runXdndPeer(
        {QStringLiteral("source"), QString::number(s.window->winId()), QString::number(at.x()),
         QString::number(at.y()), u"Move"_s, QString::fromLatin1(uri)});
    const QString heard = printed.value(printed.size() - 1);
    QVERIFY2(heard.startsWith(u"status refused"_s) ||
                 (!web && heard.startsWith(u"finished refused"_s)),
             qPrintable(printed.join(u'|')));
    QVERIFY(QFileInfo(s.work + u"/inbox"_s).isDir());
}

int VEL_TEST_ENTRY(int argc, char **argv)
{
    TestSupport::makeEnvironmentHermetic();
    const XvfbServer server;
    if (!server.display().isEmpty()) {
        qputenv("DISPLAY", server.display());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestX11DragAndDrop tc(!server.display().isEmpty());
    return QTest::qExec(&tc, argc, argv);
}

#include "test_x11_drag_and_drop.moc"
