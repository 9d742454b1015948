// The item menu on screen: a right-click on a row or an icon opens it for that item,
// selecting it unless it belongs to the selection; empty space opens none, and a chosen
// entry acts.

#include "browser/browser_widget.h"
#include "browser_fixture.h"

#include "testsupport/test_main.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <memory>

using namespace BrowserTest;
using namespace Qt::StringLiterals;

namespace {

struct ShownMenu
{
    Fixture f;
    std::unique_ptr<QWidget> widget;

    explicit ShownMenu(const QString &mode)
    {
        f.settings.defaults.setValue(u"viewMode"_s, mode);
        f.disk[u"/a"_s] = {item(u"/a/one.txt"_s), item(u"/a/two.txt"_s), item(u"/a/sub"_s, true)};
        widget.reset(Browser::Ui::makeBrowserWidget(f.tabContext(u"/a"_s, u"/a"_s), f.services()));
        widget->resize(700, 500);
        widget->show();
        f.queue.finishAll();
    }
    Browser::FileBrowserView &view() { return *widget->findChild<Browser::FileBrowserView *>(); }
    // The item view on screen in the mode.
    QAbstractItemView *items(const char *className) const
    {
        for (QAbstractItemView *child : widget->findChildren<QAbstractItemView *>())
            if (child->inherits(className) && child->isVisible())
                return child;
        return nullptr;
    }
    // Right-clicks the row of `path` (or the empty corner) and returns the menu.
    QMenu *rightClick(QAbstractItemView *list, const std::optional<QString> &path)
    {
        QPoint at(list->viewport()->width() - 2, list->viewport()->height() - 2);
        if (path)
            for (int row = 0; row < list->model()->rowCount(); ++row) {
                const QModelIndex index = list->model()->index(row, 0);
                if (index.data(Qt::DisplayRole).toString() == path->section(u'/', -1))
                    at = list->visualRect(index).center();
            }
        // A right-click is a press and release of the right button, then the menu event.
        QTest::mousePress(list->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(list->viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
};

QStringList titles(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions())
        if (!action->isSeparator())
            out.append(action->text());
    return out;
}

QAction *action(const QMenu *menu, const QString &title)
{
    for (QAction *a : menu->actions())
        if (a->text() == title)
            return a;
    return nullptr;
}

} // namespace

class TestUiItemMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rightClickOpensTheItemsMenu_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("view");
        QTest::newRow("list") << u"list"_s << QByteArray("Browser::Ui::OutlineView");
        QTest::newRow("icons") << u"icon"_s << QByteArray("Browser::Ui::ItemPicturesView");
        QTest::newRow("gallery") << u"gallery"_s << QByteArray("Browser::Ui::ItemPicturesView");
        QTest::newRow("columns") << u"column"_s << QByteArray("Browser::Ui::ColumnList");
    }
    void rightClickOpensTheItemsMenu()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, view);
        ShownMenu s(mode);
        VEL_TRY_VERIFY(s.items(view.constData()));
        QAbstractItemView *list = s.items(view.constData());
        s.view().selection().set({u"/a/one.txt"_s, u"/a/sub"_s});

        // A row outside the selection becomes the selection, so the highlight shows what
        // the menu acts on.
        QMenu *menu = s.rightClick(list, u"/a/two.txt"_s);
        QVERIFY(menu);
        QVERIFY(titles(menu).contains(u"Rename…"_s));
        QCOMPARE(s.view().selection().ids(), QSet<QString>{u"/a/two.txt"_s});
        action(menu, u"Copy Path"_s)->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"/a/two.txt"_s);
        menu->close();

        // A row inside the selection keeps the whole selection.
        s.view().selection().set({u"/a/one.txt"_s, u"/a/sub"_s});
        menu = s.rightClick(list, u"/a/one.txt"_s);
        QVERIFY(menu);
        QVERIFY(titles(menu).contains(u"Rename Items…"_s));
        QCOMPARE(s.view().selection().ids(), (QSet<QString>{u"/a/one.txt"_s, u"/a/sub"_s}));
        menu->close();
        VEL_TRY_VERIFY(!QApplication::activePopupWidget());
    }

    void emptySpaceHasNoMenu()
    {
        ShownMenu s(u"list"_s);
        QAbstractItemView *list = s.items("Browser::Ui::OutlineView");
        QVERIFY(!s.rightClick(list, std::nullopt));
    }
};

VEL_TEST_MAIN(TestUiItemMenu)
#include "test_ui_item_menu.moc"
