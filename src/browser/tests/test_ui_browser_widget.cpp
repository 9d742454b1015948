// The browser on screen: its bars follow their settings, the follow button follows
// the terminal, the Git control says when Git is missing, and the sheets of later parts
// open and close with their fields.

#include "app/app_settings.h"
#include "browser/browser_services.h"
#include "browser/browser_widget.h"
#include "browser/folder_search.h"
#include "browser/git_status_model.h"
#include "browser_fixture.h"
#include "core/locale_settings.h"
#include "core/notification_names.h"

#include "testsupport/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QToolButton>

#include <utility>

#include <memory>

using namespace BrowserTest;
using namespace Qt::StringLiterals;
using Browser::Presentation;

namespace {

struct Shown
{
    Fixture f;
    std::unique_ptr<QWidget> widget;

    void show()
    {
        widget.reset(Browser::Ui::makeBrowserWidget(f.tabContext(u"/a"_s, u"/a"_s), f.services()));
        widget->resize(600, 400);
        widget->show();
    }
    Browser::FileBrowserView &view() { return *widget->findChild<Browser::FileBrowserView *>(); }
    // The first view of the given class; the mode views are private to the browser.
    QWidget *kind(const char *className) const
    {
        for (QWidget *child : widget->findChildren<QWidget *>())
            if (child->inherits(className))
                return child;
        return nullptr;
    }
    bool shows(const QString &name) const
    {
        auto *child = widget->findChild<QWidget *>(name);
        return child && child->isVisibleTo(widget.get());
    }
};

// Counts the paints of the widget it filters.
struct BrowserPaintCount : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace

class TestUiBrowserWidget : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A step put after the pending paints runs once a paint asked for is done, and not
    // once its context is gone.
    void stepAfterPendingPaintsFollowsThem()
    {
        struct Counted : QWidget
        {
            int paints = 0;
            void paintEvent(QPaintEvent *) override { ++paints; }
        } widget;
        widget.resize(100, 100);
        widget.show();
        VEL_TRY_VERIFY(widget.paints > 0);
        const int before = widget.paints;
        int paintsAtStep = -1;
        widget.update();
        Browser::runAfterPendingPaints(&widget, [&] { paintsAtStep = widget.paints; });
        VEL_TRY_VERIFY(paintsAtStep >= 0);
        QVERIFY(paintsAtStep > before);

        bool ran = false;
        auto context = std::make_unique<QObject>();
        Browser::runAfterPendingPaints(context.get(), [&] { ran = true; });
        context.reset();
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    // Coming on screen, the browser reads its folder once, and asks Git about it only
    // once it has painted and the folder's rows are shown, whichever comes first.
    void firstShowingReadsOnceAndAsksGitAfterThePaint_data()
    {
        QTest::addColumn<bool>("listedBeforePaint");
        QTest::newRow("listed, then painted") << true;
        QTest::newRow("painted, then listed") << false;
    }
    void firstShowingReadsOnceAndAsksGitAfterThePaint()
    {
        QFETCH(bool, listedBeforePaint);
        Shown s;
        int gitRuns = 0;
        s.f.git = [&](const QStringList &) -> Core::Result<QByteArray> {
            ++gitRuns;
            return Core::fail(u"not a repository"_s, 128);
        };
        s.f.disk[u"/a"_s] = {item(u"/a/x"_s)};
        s.show();
        BrowserPaintCount paints;
        s.widget->installEventFilter(&paints);
        if (listedBeforePaint) {
            s.f.queue.finishAll();
            QCOMPARE(gitRuns, 0);
        }
        VEL_TRY_VERIFY(paints.count > 0);
        QCoreApplication::processEvents();
        QCOMPARE(gitRuns, 0);
        // The listing still to do, or the query the paint let through.
        QCOMPARE(s.f.queue.jobs.size(), 1);
        s.f.queue.finishAll();
        QVERIFY(gitRuns > 0);
        QCOMPARE(s.f.listings, 1);
        QCOMPARE(s.view().listing().items().size(), 1);
    }

    // The column view reads a folder never listed on the spot; while another mode is on
    // screen it must not, or opening a large folder in the list would stall.
    void hiddenColumnsReadNothingOnTheMainThread()
    {
        Shown s;
        s.f.disk[u"/a"_s] = {item(u"/a/x"_s)};
        s.show();
        QCOMPARE(s.f.listings, 0);
        s.f.queue.finishAll();
        QCOMPARE(s.f.listings, 1);
        s.f.settings.defaults.setValue(u"viewMode"_s, u"column"_s);
        VEL_TRY_VERIFY(s.shows(u"columnView"_s));
        QVERIFY(s.f.listings >= 1);
    }
    // Only the shown mode's view is made with the browser; another mode's view is made
    // when that mode is first shown, with the folder's items in it at once.
    void otherModesAreMadeWhenFirstShown_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("view");
        QTest::newRow("icons") << u"icon"_s << u"iconGrid"_s;
        QTest::newRow("gallery") << u"gallery"_s << u"galleryStrip"_s;
    }
    void otherModesAreMadeWhenFirstShown()
    {
        QFETCH(QString, mode);
        QFETCH(QString, view);
        Shown s;
        s.f.disk[u"/a"_s] = {item(u"/a/x"_s), item(u"/a/y"_s)};
        s.show();
        s.f.queue.finishAll();
        QVERIFY(!s.widget->findChild<QWidget *>(view));
        QVERIFY(!s.kind("Browser::Ui::ColumnView"));
        s.f.settings.defaults.setValue(u"viewMode"_s, mode);
        VEL_TRY_VERIFY(s.shows(view));
        QCOMPARE(s.widget->findChild<QAbstractItemView *>(view)->model()->rowCount(), 2);
    }
    // The column view answers the arrows: Up, Down, Home and End along the current
    // folder's column, Right into the selected folder, Left back out with it selected.
    void columnViewMovesWithTheArrows()
    {
        Shown s;
        s.f.disk[u"/a"_s] = {item(u"/a/x"_s, true), item(u"/a/y.txt"_s), item(u"/a/z.txt"_s)};
        s.f.disk[u"/a/x"_s] = {item(u"/a/x/in.txt"_s)};
        s.f.settings.defaults.setValue(u"viewMode"_s, u"column"_s);
        s.show();
        s.f.queue.finishAll();
        VEL_TRY_VERIFY(s.shows(u"columnView"_s));
        auto *columns = s.widget->findChild<QWidget *>(u"columnView"_s);
        const auto selected = [&] {
            QStringList paths;
            for (const Core::FileItem &each : s.view().selection().items())
                paths.append(each.path());
            return paths;
        };
        const auto press = [&](Qt::Key key) {
            s.f.queue.finishAll();
            QTest::keyClick(columns->focusProxy(), key);
        };
        press(Qt::Key_Down);
        QCOMPARE(selected(), QStringList{u"/a/x"_s});
        for (int i = 0; i < 3; ++i)
            press(Qt::Key_Down);
        QCOMPARE(selected(), QStringList{u"/a/z.txt"_s}); // it stops at the last row
        press(Qt::Key_Up);
        QCOMPARE(selected(), QStringList{u"/a/y.txt"_s});
        press(Qt::Key_Right); // a file: nowhere to go
        QCOMPARE(s.view().currentFolder(), u"/a"_s);
        press(Qt::Key_Home);
        QCOMPARE(selected(), QStringList{u"/a/x"_s});
        press(Qt::Key_Right);
        VEL_TRY_COMPARE(s.view().currentFolder(), u"/a/x"_s);
        press(Qt::Key_End);
        VEL_TRY_COMPARE(selected(), QStringList{u"/a/x/in.txt"_s});
        press(Qt::Key_Left);
        VEL_TRY_COMPARE(s.view().currentFolder(), u"/a"_s);
        VEL_TRY_COMPARE(selected(), QStringList{u"/a/x"_s});
        press(Qt::Key_Left); // the first column: nowhere to go
        QCOMPARE(s.view().currentFolder(), u"/a"_s);
    }

    void barsFollowTheirSettings()
    {
        Shown s;
        s.show();
        QVERIFY(s.shows(u"pathBar"_s) && s.shows(u"browserStatus"_s));
        App::Settings::showPathBar.write(s.f.settings.defaults, false);
        QVERIFY(!s.shows(u"pathBar"_s));
        QVERIFY(s.shows(u"browserStatus"_s));
        App::Settings::showStatusBar.write(s.f.settings.defaults, false);
        QVERIFY(!s.shows(u"browserStatus"_s));
        App::Settings::showPathBar.write(s.f.settings.defaults, true);
        QVERIFY(s.shows(u"pathBar"_s));
    }

    // A notice's offer to delete shows as a button beside it, which opens the
    // confirmation of Delete Immediately on the offered items.
    void aDeleteOfferShowsBesideTheNotice()
    {
        Shown s;
        s.f.disk[u"/a"_s] = {item(u"/a/x"_s)};
        s.show();
        s.f.queue.finishAll();
        QVERIFY(!s.shows(u"browserDeleteOffer"_s));
        s.view().location().showNotice(u"Could not move “x” to the Trash"_s, {item(u"/a/x"_s)});
        QVERIFY(s.shows(u"browserDeleteOffer"_s));
        QTest::mouseClick(s.widget->findChild<QPushButton *>(u"browserDeleteOffer"_s),
                          Qt::LeftButton);
        QVERIFY(s.view().sheets().pendingDelete());
        QCOMPARE(s.view().sheets().pendingDelete()->first().path(), u"/a/x"_s);
        s.view().sheets().cancelDelete();
        s.view().location().showNotice({});
        QVERIFY(!s.shows(u"browserDeleteOffer"_s));
    }

    // The breadcrumb names the folders from the root down to the current one, and keeps
    // naming them as the user goes down and back up.
    void breadcrumbFollowsTheFolder()
    {
        Shown s;
        s.f.disk[u"/a"_s] = {item(u"/a/b"_s, true)};
        s.f.disk[u"/a/b"_s] = {};
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(s.widget.get(), TestSupport::hangGuardMs));
        auto *row = s.widget->findChild<QWidget *>(u"browserLocation"_s);
        QVERIFY(row);
        const auto shown = [&] {
            QStringList texts;
            for (auto *button : row->findChildren<QToolButton *>())
                if (button->isVisible() &&
                    (row->visibleRegion() & button->geometry()) == QRegion(button->geometry()))
                    texts.append(button->text());
            return texts;
        };
        VEL_TRY_COMPARE(shown(), QStringList{u"a"_s});
        s.view().setCurrentFolder(u"/a/b"_s);
        VEL_TRY_COMPARE(shown(), (QStringList{u"a"_s, u"b"_s}));
        s.view().setCurrentFolder(u"/a"_s);
        VEL_TRY_COMPARE(shown(), QStringList{u"a"_s});
    }

    // A current folder whose name is longer than the row has room for stays in sight,
    // its name cut in the middle, and the whole name is in its tooltip.
    void aLongFolderNameIsElidedInSight()
    {
        Shown s;
        const QString name = QString(u"x"_s).repeated(120) + u"end"_s;
        const QString folder = u"/a/"_s + name;
        s.f.disk[u"/a"_s] = {item(folder, true)};
        s.f.disk[folder] = {};
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(s.widget.get(), TestSupport::hangGuardMs));
        auto *row = s.widget->findChild<QWidget *>(u"browserLocation"_s);
        QVERIFY(row);
        s.view().setCurrentFolder(folder);
        const auto current = [&]() -> QToolButton * {
            const auto buttons = row->findChildren<QToolButton *>();
            return buttons.isEmpty() ? nullptr : buttons.last();
        };
        VEL_TRY_VERIFY(current() && current()->toolTip().contains(name));
        QToolButton *button = current();
        QVERIFY(button->text().contains(u"…"_s));
        QVERIFY(button->text().endsWith(u"end"_s));
        const QRect inRow = button->geometry();
        VEL_TRY_COMPARE(row->visibleRegion() & inRow, QRegion(inRow));

        // Below it, the row is wider than the strip and rests at its end, on the
        // current folder (as above a tab's root, where the row starts at "/").
        const QString below = folder + u"/c"_s;
        s.f.disk[folder] = {item(below, true)};
        s.f.disk[below] = {};
        s.view().setCurrentFolder(below);
        VEL_TRY_COMPARE(current()->text(), u"c"_s);
        VEL_TRY_COMPARE(row->visibleRegion() & current()->geometry(),
                        QRegion(current()->geometry()));

        s.view().setCurrentFolder(u"/a"_s);
        VEL_TRY_COMPARE(current()->text(), u"a"_s);
        QVERIFY(current()->toolTip().isEmpty());
    }

    // Where the folders down to the current one do not fit, the first ones give way to
    // an ellipsis that offers them; no name shows cut at the row's edge.
    void aLongBreadcrumbShowsOnlyWholeNames()
    {
        Shown s;
        QString folder = u"/a"_s;
        QStringList chain = {folder};
        for (int level = 1; level <= 6; ++level) {
            const QString below = folder + u"/level-"_s + QString::number(level) +
                                  u"-with-a-rather-long-folder-name"_s;
            s.f.disk[folder] = {item(below, true)};
            folder = below;
            chain.append(folder);
        }
        s.f.disk[folder] = {};
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(s.widget.get(), TestSupport::hangGuardMs));
        auto *row = s.widget->findChild<QWidget *>(u"browserLocation"_s);
        QVERIFY(row);
        s.view().setCurrentFolder(folder);
        auto *ellipsis = row->findChild<QToolButton *>(u"breadcrumbEllipsis"_s);
        QVERIFY(ellipsis);
        VEL_TRY_VERIFY(ellipsis->isVisible());
        QStringList shown;
        for (auto *button : row->findChildren<QToolButton *>()) {
            if (!button->isVisible())
                continue;
            QCOMPARE(row->visibleRegion() & button->geometry(), QRegion(button->geometry()));
            shown.append(button->text());
        }
        QCOMPARE(shown.last(), u"level-6-with-a-rather-long-folder-name"_s);
        // The ellipsis offers the folders it stands for, in order, and goes to them.
        auto *menu = ellipsis->findChild<QMenu *>();
        QVERIFY(menu);
        const QList<QAction *> hidden = menu->actions();
        QVERIFY(!hidden.isEmpty());
        QCOMPARE(hidden.first()->text(), u"a"_s);
        QCOMPARE(hidden.size() + shown.size() - 1, chain.size());
        hidden.first()->trigger();
        QCOMPARE(s.view().currentFolder(), u"/a"_s);
        VEL_TRY_VERIFY(!ellipsis->isVisible());
    }

    // In a narrow browser the parts of the location row give way side by side, the
    // breadcrumb first, and none slides under another, whatever the search shows.
    void aNarrowLocationRowKeepsItsPartsApart()
    {
        Shown s;
        s.f.disk[u"/a"_s] = {item(u"/a/x"_s)};
        s.show();
        // Placed by its window, as beside the terminal, narrower than it would ask.
        QWidget window;
        s.widget->setParent(&window);
        const auto handBack = qScopeGuard([&] { s.widget->setParent(nullptr); });
        s.widget->setGeometry(0, 0, 360, 400);
        window.resize(360, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, TestSupport::hangGuardMs));
        s.view().search().setText(u"x"_s);
        auto *bar = s.widget->findChild<QWidget *>(u"searchBar"_s);
        QVERIFY(bar);
        auto *status = bar->findChild<QWidget *>(u"searchStatus"_s);
        VEL_TRY_VERIFY(status->isVisible());
        QList<QWidget *> parts = {s.widget->findChild<QWidget *>(u"browserLocation"_s)};
        parts.first() = parts.first()->parentWidget()->parentWidget(); // its strip
        for (const char *name :
             {"searchStatus", "searchField", "searchScopeName", "searchScopeContent"})
            parts.append(bar->findChild<QWidget *>(QLatin1String(name)));
        const QWidget *row = bar->parentWidget();
        QRect before;
        for (QWidget *part : parts) {
            QVERIFY(part);
            const QRect in(part->mapTo(row, QPoint()), part->size());
            QVERIFY2(in.left() >= before.right() && in.width() > 0, qPrintable(part->objectName()));
            QVERIFY(in.right() <= row->width());
            before = in;
        }
    }

    void followButtonShowsWhileTheTerminalIsElsewhere()
    {
        Shown s;
        s.show();
        QVERIFY(!s.shows(u"followTerminal"_s));
        s.f.tabs.setActiveTerminalPath(u"/t/x y"_s);
        QVERIFY(!s.shows(u"followTerminal"_s));
        App::Settings::terminalEnabled.write(s.f.settings.defaults, true);
        QVERIFY(s.shows(u"followTerminal"_s));
        auto *button = s.widget->findChild<QToolButton *>(u"followTerminal"_s);
        QVERIFY(button->toolTip().contains(u"/t/x y"_s));
        QVERIFY(!button->icon().isNull());
        QList<QVariant> goTo;
        QObject observer;
        s.f.center.observe(Core::Names::tessalineGoTo, &observer,
                           [&](const Core::Notification &n) { goTo << n.object; });
        button->click();
        QCOMPARE(goTo.size(), 1);
        QCOMPARE(goTo.first().toUrl(), QUrl::fromLocalFile(u"/t/x y"_s));
        s.f.tabs.setActiveTerminalPath(u"/a"_s);
        QVERIFY(!s.shows(u"followTerminal"_s));
    }

    // Without Git, a folder of a working tree says so where the branch would show; other
    // folders say nothing.
    void missingGitShowsInAWorkingTreeOnly()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + u"/repo/.git"_s));
        QVERIFY(QDir().mkpath(dir.path() + u"/plain"_s));
        Shown s;
        s.f.git = Browser::processGitRunner({}, dir.path() + u"/no-git"_s);
        s.show();
        // The first showing asks Git once it has painted and listed its folder.
        s.f.queue.finishAll();
        VEL_TRY_VERIFY(s.view().gitStatus().generation() > 0);
        s.f.queue.finishAll();
        s.view().setCurrentFolder(dir.path() + u"/plain"_s);
        s.f.queue.finishAll();
        QVERIFY(!s.shows(u"gitMissing"_s));
        s.view().setCurrentFolder(dir.path() + u"/repo"_s);
        s.f.queue.finishAll();
        QVERIFY(s.shows(u"gitMissing"_s));
        QCOMPARE(s.widget->findChild<QLabel *>(u"gitMissing"_s)->text(), u"Git is not installed"_s);
        QVERIFY(!s.shows(u"gitBranchButton"_s));
        s.view().setCurrentFolder(dir.path() + u"/plain"_s);
        s.f.queue.finishAll();
        QVERIFY(!s.shows(u"gitMissing"_s));
    }

    // Closing the sheet clears its field; clearing the field closes the sheet.
    void sheetsOpenAndCloseWithTheirFields()
    {
        Shown s;
        int made = 0;
        s.f.presenters.insert(Presentation::Information,
                              [&made](Browser::FileBrowserView &view, QWidget *host,
                                      std::function<void()> done) -> QWidget * {
                                  ++made;
                                  auto *sheet = new QDialog(host);
                                  sheet->setObjectName(u"infoSheet"_s);
                                  sheet->setAttribute(Qt::WA_DeleteOnClose);
                                  new QLabel(view.sheets().infoItem()->path(), sheet);
                                  QObject::connect(sheet, &QDialog::finished, sheet, done);
                                  sheet->open();
                                  return sheet;
                              });
        s.show();
        s.view().sheets().setInfoItem(item(u"/a/1"_s));
        QCOMPARE(made, 1);
        auto *sheet = s.widget->findChild<QDialog *>(u"infoSheet"_s);
        QVERIFY(sheet && sheet->isVisible());
        sheet->reject();
        QVERIFY(!s.view().sheets().infoItem());

        s.view().sheets().setInfoItem(item(u"/a/2"_s));
        QCOMPARE(made, 2);
        QPointer<QDialog> second;
        for (QDialog *dialog : s.widget->findChildren<QDialog *>(u"infoSheet"_s))
            if (dialog->isVisible())
                second = dialog;
        QVERIFY(second);
        s.view().sheets().dismiss(Presentation::Information);
        VEL_TRY_VERIFY(!second || !second->isVisible());
    }

    // Only the view on screen may open the rename field, and a mode shown later, its
    // view made or not yet, opens it there.
    void onlyTheViewOnScreenOpensTheRenameField_data()
    {
        QTest::addColumn<bool>("listMadeFirst");
        QTest::newRow("list view made and hidden") << true;
        QTest::newRow("list view made with the rename under way") << false;
    }
    void onlyTheViewOnScreenOpensTheRenameField()
    {
        QFETCH(bool, listMadeFirst);
        Shown s;
        s.f.disk.insert(u"/a"_s, {item(u"/a/one.txt"_s)});
        App::Settings::viewMode.write(s.f.settings.defaults, listMadeFirst ? u"list"_s : u"icon"_s);
        s.show();
        s.f.queue.finishAll();
        App::Settings::viewMode.write(s.f.settings.defaults, u"icon"_s);
        s.view().selection().selectPaths({u"/a/one.txt"_s});
        s.view().commands().renameCommand();
        const auto renameFields = [&s] {
            QWidget *table = s.kind("Browser::Ui::FileListTable");
            QList<QWidget *> fields = table ? table->findChildren<QWidget *>() : QList<QWidget *>();
            fields.removeIf([](QWidget *w) { return !w->inherits("Browser::Ui::RenameField"); });
            return fields.size();
        };
        QVERIFY(!s.kind("Browser::Ui::FileListTable") == !listMadeFirst);
        QCOMPARE(renameFields(), 0);
        App::Settings::viewMode.write(s.f.settings.defaults, u"list"_s);
        VEL_TRY_COMPARE(renameFields(), 1);
    }

    // Return ends a rename and hands the keyboard back to the list at once, before the
    // field is gone, so that the next key (Ctrl+H) reaches its command.
    void theListHasTheKeyboardOnceARenameEnds_data()
    {
        QTest::addColumn<QString>("mode");
        for (const char *mode : {"list", "icon", "column"})
            QTest::newRow(mode) << QString::fromUtf8(mode);
    }
    void theListHasTheKeyboardOnceARenameEnds()
    {
        QFETCH(QString, mode);
        Shown s;
        s.f.disk.insert(u"/a"_s, {item(u"/a/untitled folder"_s, true)});
        App::Settings::viewMode.write(s.f.settings.defaults, mode);
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(s.widget.get(), TestSupport::hangGuardMs));
        s.f.queue.finishAll();
        s.view().selection().selectPaths({u"/a/untitled folder"_s});
        s.view().commands().renameCommand();
        VEL_TRY_VERIFY(QApplication::focusWidget() &&
                       QApplication::focusWidget()->inherits("Browser::Ui::RenameField"));
        QWidget *field = QApplication::focusWidget();
        QTest::keyClicks(field, u"named"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY(!focus->inherits("Browser::Ui::RenameField"));
        QVERIFY(focus->inherits("QAbstractItemView") ||
                focus->parentWidget()->inherits("QAbstractItemView"));
    }

    // In every view mode the keyboard reaches the items as soon as the browser shows,
    // typed letters select the first item whose name begins with them, and the arrows
    // go on from there, not from the row the keyboard was on before.
    void typingSelectsWithoutAClickFirst_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("nextKey"); // the arrow to the next item in the mode
        QTest::newRow("list") << u"list"_s << int(Qt::Key_Down);
        QTest::newRow("icon") << u"icon"_s << int(Qt::Key_Right);
        QTest::newRow("column") << u"column"_s << int(Qt::Key_Down);
        QTest::newRow("gallery") << u"gallery"_s << int(Qt::Key_Right);
    }
    void typingSelectsWithoutAClickFirst()
    {
        QFETCH(QString, mode);
        QFETCH(int, nextKey);
        Shown s;
        s.f.disk.insert(u"/a"_s, {item(u"/a/alpha"_s), item(u"/a/Beta"_s), item(u"/a/bravo"_s),
                                  item(u"/a/charlie"_s)});
        App::Settings::viewMode.write(s.f.settings.defaults, mode);
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(s.widget.get(), TestSupport::hangGuardMs));
        s.f.queue.finishAll();
        // Whatever the window focuses first, the browser passes the keyboard on.
        s.widget->setFocus();
        VEL_TRY_VERIFY(QApplication::focusWidget());
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Home);
        QTest::keyClicks(focused, u"br"_s);
        QCOMPARE(s.view().selection().ids(), QSet<QString>{u"/a/bravo"_s});
        QTest::keyClick(focused, Qt::Key(nextKey));
        QCOMPARE(s.view().selection().ids(), QSet<QString>{u"/a/charlie"_s});
    }

    // The keyboard that was in the list follows the view mode chosen, and the arrows
    // move the selection in the new view at once (the columns take no arrows).
    void theKeyboardFollowsAChangeOfMode_data()
    {
        QTest::addColumn<QString>("mode");
        for (const char *mode : {"icon", "gallery"})
            QTest::newRow(mode) << QString::fromUtf8(mode);
    }
    void theKeyboardFollowsAChangeOfMode()
    {
        QFETCH(QString, mode);
        Shown s;
        s.f.disk.insert(u"/a"_s, {item(u"/a/alpha"_s), item(u"/a/beta"_s)});
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(s.widget.get(), TestSupport::hangGuardMs));
        s.f.queue.finishAll();
        s.widget->setFocus();
        VEL_TRY_VERIFY(QApplication::focusWidget());
        App::Settings::viewMode.write(s.f.settings.defaults, mode);
        s.f.queue.finishAll();
        VEL_TRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->isVisible());
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(s.widget->isAncestorOf(focused), focused->metaObject()->className());
        QTest::keyClick(focused, Qt::Key_Down);
        VEL_TRY_VERIFY(!s.view().selection().ids().isEmpty());
    }

    // The path bar shows a folder's name as written: "&" is no mark of a keyboard
    // shortcut there.
    void namesWithAnAmpersandShowAsWritten()
    {
        Shown s;
        const QString folder = u"/a/x#y%z&w"_s;
        s.f.disk.insert(folder, {item(folder + u"/p&q.txt"_s)});
        s.widget.reset(
            Browser::Ui::makeBrowserWidget(s.f.tabContext(u"/a"_s, folder), s.f.services()));
        s.widget->show();
        s.f.queue.finishAll();
        QToolButton *segment = nullptr;
        for (auto *button : s.widget->findChildren<QToolButton *>())
            if (button->property("segmentPath").toString() == folder)
                segment = button;
        QVERIFY(segment);
        QVERIFY(QKeySequence::mnemonic(segment->text()).isEmpty());
        QCOMPARE(segment->text().replace(u"&&"_s, u"&"_s), u"x#y%z&w"_s);
    }

    // The gallery's caption under the large picture follows a change of language.
    void theGalleryCaptionFollowsTheLanguage()
    {
        Shown s;
        s.f.disk.insert(u"/a"_s, {item(u"/a/notes.txt"_s, false, 1'500'000)});
        App::Settings::viewMode.write(s.f.settings.defaults, u"gallery"_s);
        s.show();
        s.f.queue.finishAll();
        s.view().selection().selectPaths({u"/a/notes.txt"_s});
        auto *preview = s.widget->findChild<QWidget *>(u"galleryPreview"_s);
        QVERIFY(preview);
        const QString english = preview->accessibleDescription();
        QVERIFY(!english.isEmpty());
        Core::LocaleSettings locale(s.f.settings.defaults, [] { return QStringList(); });
        locale.apply(Core::AppLanguage::De);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(s.widget.get(), &change);
        const QString german = preview->accessibleDescription();
        locale.apply(Core::AppLanguage::En);
        QVERIFY2(german != english, qPrintable(german));
    }

    // Tab and Shift+Tab take the keyboard out of the items to the next control, in
    // every view mode, and leave the selection where it was.
    void tabLeavesTheItems_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("backwards");
        for (const char *mode : {"list", "icon", "column", "gallery"}) {
            QTest::addRow("%s, Tab", mode) << QString::fromUtf8(mode) << false;
            QTest::addRow("%s, Shift+Tab", mode) << QString::fromUtf8(mode) << true;
        }
    }
    void tabLeavesTheItems()
    {
        QFETCH(QString, mode);
        QFETCH(bool, backwards);
        Shown s;
        s.f.disk.insert(u"/a"_s, {item(u"/a/alpha"_s), item(u"/a/beta"_s), item(u"/a/gamma"_s)});
        App::Settings::viewMode.write(s.f.settings.defaults, mode);
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(s.widget.get(), TestSupport::hangGuardMs));
        s.f.queue.finishAll();
        s.widget->setFocus();
        VEL_TRY_VERIFY(qobject_cast<QAbstractItemView *>(QApplication::focusWidget()));
        QWidget *items = QApplication::focusWidget();
        s.view().selection().selectPaths({u"/a/alpha"_s});
        QTest::keyClick(items, backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(s.view().selection().ids(), QSet<QString>{u"/a/alpha"_s});
        QVERIFY(QApplication::focusWidget() != items);
    }

    // End selects the last item and Home the first, in whatever order the items are
    // sorted, also when the first row is the current one (as after a start).
    void homeAndEndSelectTheFirstAndLastItem_data()
    {
        QTest::addColumn<QString>("mode");
        for (const char *mode : {"list", "icon", "gallery"})
            QTest::newRow(mode) << QString::fromUtf8(mode);
    }
    void homeAndEndSelectTheFirstAndLastItem()
    {
        QFETCH(QString, mode);
        Shown s;
        s.f.disk.insert(u"/a"_s, {item(u"/a/small"_s, false, 10), item(u"/a/large"_s, false, 3000),
                                  item(u"/a/middle"_s, false, 200)});
        App::Settings::viewMode.write(s.f.settings.defaults, mode);
        s.f.settings.defaults.setValue(u"fileSortColumn"_s, u"size"_s);
        s.f.settings.defaults.setValue(u"fileSortAscending"_s, false);
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(s.widget.get(), TestSupport::hangGuardMs));
        s.f.queue.finishAll();
        s.widget->setFocus();
        VEL_TRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(s.view().selection().ids(), QSet<QString>{u"/a/small"_s});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(s.view().selection().ids(), QSet<QString>{u"/a/large"_s});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(s.view().selection().ids(), QSet<QString>{u"/a/small"_s});
    }
};

VEL_TEST_MAIN(TestUiBrowserWidget)
#include "test_ui_browser_widget.moc"
