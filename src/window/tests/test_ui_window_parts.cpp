// The window's own widgets: the tab strip, the mounted volumes section, the toolbar's
// symbols, the dimming veil and the folder chooser.
#include "../src/ui/pane_dimmer.h"
#include "../src/ui/symbol_icons.h"
#include "../src/ui/tab_strip.h"
#include "../src/ui/volumes_section.h"
#include "../src/ui/window_toolbar.h"
#include "core/notification_center.h"
#include "core/user_defaults.h"
#include "platform/fake_sound.h"
#include "platform/fake_volumes.h"
#include "testsupport/temp_settings.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"
#include "window/folder_chooser.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QGraphicsEffect>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using Window::Ui::PaneDimmer;
using Window::Ui::TabStrip;
using Window::Ui::TabStripItem;
using Window::Ui::VolumesSection;

// Qt Test cases for the window's tab strip, mounted-volumes section, toolbar symbols, dimming
// overlay and folder dialog. Each slot builds its widgets under a parent on the stack, drives them
// with synthetic mouse and drag events or with fake platform services, and checks the signals and
// state that result. Slots ending in _data supply the rows that the slot of the same name fetches
// with QFETCH. The tab tests share twoTabStrip, and the volume and toolbar tests keep their
// settings in throwaway directories.
class TestUiWindowParts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tabsShareTheWidthEqually();
    void aDozenTabsInASmallWindowShowTheirTitles();
    void closeButtonActsOnlyUnderThePointer();
    void aTabDraggedAlongTheStripAsksToMove();
    void dropReportsACopyOrNothingNeverAMove_data();
    void dropReportsACopyOrNothingNeverAMove();
    void volumesFollowMountsAndEjects();
    void collapsingHidesTheRowsAndIsStored();
    void symbolsAreDrawnAtTheDevicePixelRatio_data();
    void symbolsAreDrawnAtTheDevicePixelRatio();
    void everyToolbarSymbolIsInTheSet();
    void dimmingFadesToItsShadeWithoutAnEffect();
    void folderDialogChoosesSeveralFoldersFromHome();

private:
    // Builds a strip with two tabs owned by the caller's widget, so the strip is destroyed with
    // that widget.
    static TabStrip *twoTabStrip(QWidget &parent, const QUuid &a, const QUuid &b);
};

TabStrip *TestUiWindowParts::twoTabStrip(QWidget &parent, const QUuid &a, const QUuid &b)
{
    auto *strip = new TabStrip(&parent);
    // A fixed 600-pixel width makes tab widths predictable; only the height comes from the strip
    // itself.
    strip->resize(600, strip->sizeHint().height());
    // The second tab has a much longer title and a path, so equal widths show that width does not
    // follow title length.
    strip->setItems({TabStripItem{a, QStringLiteral("Work"), {}, true, false, {}},
                     TabStripItem{b,
                                  QStringLiteral("A much longer title of a folder"),
                                  QStringLiteral("/x"),
                                  false,
                                  false,
                                  {}}});
    return strip;
}

// A dozen tabs share a small window's strip: each still shows the start of its title,
// where the room kept for a close button and a badge that do not show left none.
void TestUiWindowParts::aDozenTabsInASmallWindowShowTheirTitles()
{
    // The parent owns the strip, so nothing needs an explicit delete.
    QWidget parent;
    auto *strip = new TabStrip(&parent);
    strip->resize(900, strip->sizeHint().height());
    QList<TabStripItem> items;
    // Thirteen tabs are made, and only the last has its fourth field set to true.
    for (int i = 1; i <= 13; ++i)
        items.append(
            {QUuid::createUuid(), QStringLiteral("project-%1").arg(i), {}, i == 13, false, {}});
    // Tab 2 is given a running terminal, so the title check skips it and its title rect is
    // compared with tab 1's.
    items[2].activity = App::TerminalActivity::Running;
    strip->setItems(items);
    for (int i = 0; i < items.size(); ++i) {
        if (i == 2)
            continue;
        // On failure, the message shows the title the strip actually chose.
        QVERIFY2(strip->shownTitle(i).startsWith(QStringLiteral("proj")),
                 qPrintable(strip->shownTitle(i)));
    }
    // The badge of a busy terminal keeps its room: the title never runs under it.
    QVERIFY(strip->titleRect(2).width() < strip->titleRect(1).width());
}

void TestUiWindowParts::tabsShareTheWidthEqually()
{
    QWidget parent;
    TabStrip *strip = twoTabStrip(parent, QUuid::createUuid(), QUuid::createUuid());
    // One pixel of slack allows for rounding when the space left after the new-tab button does not
    // split evenly.
    QVERIFY(qAbs(strip->tabRect(0).width() - strip->tabRect(1).width()) <= 1);
    // The tabs run left to right, and the new-tab button comes after the last one without
    // overlapping it.
    QVERIFY(strip->tabRect(1).right() < strip->newTabButtonRect().left());
    QVERIFY(strip->tabRect(0).right() < strip->tabRect(1).left());
}

void TestUiWindowParts::closeButtonActsOnlyUnderThePointer()
{
    QWidget parent;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    TabStrip *strip = twoTabStrip(parent, a, b);
    // The strip is shown so that it receives mouse moves and clicks as a visible widget does.
    parent.show();
    QSignalSpy closed(strip, &TabStrip::tabCloseRequested);
    QSignalSpy selected(strip, &TabStrip::tabSelected);
    QSignalSpy added(strip, &TabStrip::newTabRequested);
    // The pointer is moved over the close button first, because the button acts only while
    // hovered.
    const QPoint close = strip->closeButtonRect(1).center();
    QTest::mouseMove(strip, close);
    QTest::mouseClick(strip, Qt::LeftButton, {}, close);
    QCOMPARE(closed.size(), 1);
    // The signal's first argument is the tab's id, here the second tab's.
    QCOMPARE(closed.first().first().toUuid(), b);
    // A click on the body of tab 0 selects it and does not close it.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.first().first().toUuid(), a);
    // Each of the three spies fires exactly once, one for each kind of click.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->newTabButtonRect().center());
    QCOMPARE(added.size(), 1);
}

// A tab pressed and dragged along the strip asks to take the place under the pointer,
// only once the pointer has gone the drag distance; a click only selects.
void TestUiWindowParts::aTabDraggedAlongTheStripAsksToMove()
{
    QWidget parent;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    TabStrip *strip = twoTabStrip(parent, a, b);
    parent.show();
    QSignalSpy moved(strip, &TabStrip::tabMoveRequested);
    // The move event is built by hand so that it reports the left button as held while the pointer
    // moves.
    const auto dragTo = [strip](const QPoint &pos) {
        QMouseEvent move(QEvent::MouseMove, pos, strip->mapToGlobal(pos), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(strip, &move);
    };
    const QPoint start = strip->tabRect(1).center();
    // A press and release in place must not count as a drag.
    QTest::mouseClick(strip, Qt::LeftButton, {}, start);
    QCOMPARE(moved.size(), 0);

    QTest::mousePress(strip, Qt::LeftButton, {}, start);
    // One pixel stays inside the drag distance, so no move is asked for yet.
    dragTo(start + QPoint(1, 0));
    QCOMPARE(moved.size(), 0);
    // Reaching the centre of tab 0 asks to move tab b to index 0.
    dragTo(strip->tabRect(0).center());
    QCOMPARE(moved.size(), 1);
    QCOMPARE(moved.first().at(0).toUuid(), b);
    QCOMPARE(moved.first().at(1).toInt(), 0);
    // The window moves it; beyond the last tab is the last place.
    strip->setItems({strip->items().at(1), strip->items().at(0)});
    // The far right edge lies past the last tab, which maps to the last index, 1.
    dragTo({strip->width() - 1, start.y()});
    QCOMPARE(moved.last().at(1).toInt(), 1);
    // After the release, further moves ask for nothing, so the count stays at 2.
    QTest::mouseRelease(strip, Qt::LeftButton, {}, start);
    dragTo(strip->tabRect(0).center());
    QCOMPARE(moved.size(), 2);
}

void TestUiWindowParts::dropReportsACopyOrNothingNeverAMove_data()
{
    // An empty optional stands for an answer that is not known yet.
    QTest::addColumn<std::optional<Qt::DropAction>>("answer");
    QTest::addColumn<Qt::DropAction>("hovered");
    QTest::addColumn<Qt::DropAction>("dropped");
    QTest::newRow("items go") << std::optional(Qt::CopyAction) << Qt::CopyAction << Qt::CopyAction;
    QTest::newRow("nothing goes") << std::optional(Qt::IgnoreAction) << Qt::IgnoreAction
                                  << Qt::IgnoreAction;
    // Taken for now while the answer is worked out; a drop then is refused.
    QTest::newRow("answer not in yet")
        << std::optional<Qt::DropAction>() << Qt::CopyAction << Qt::IgnoreAction;
}

// The strip tells the source what the tabs answer, for the hover and the drop alike.
void TestUiWindowParts::dropReportsACopyOrNothingNeverAMove()
{
    QFETCH(std::optional<Qt::DropAction>, answer);
    QFETCH(Qt::DropAction, hovered);
    QFETCH(Qt::DropAction, dropped);
    QWidget parent;
    const QUuid target = QUuid::createUuid();
    TabStrip *strip = twoTabStrip(parent, QUuid::createUuid(), target);
    parent.show();
    // Waiting for exposure ensures the window handle exists before events are sent to it;
    // hangGuardMs bounds the wait.
    QVERIFY(QTest::qWaitForWindowExposed(&parent, TestSupport::hangGuardMs));
    QList<QUuid> asked;
    int left = 0;
    // The port takes four callables. The first accepts any data with URLs, the second counts
    // leaves, the third answers while hovering and records which tab was asked, and the fourth
    // answers the drop. For the fourth, only the target tab gets the row's answer, and an empty
    // answer becomes IgnoreAction.
    strip->setDropPort({[](const QMimeData *data) { return data->hasUrls(); }, [&] { ++left; },
                        [&](const QUuid &tab, Qt::DropActions) {
                            asked.append(tab);
                            return answer;
                        },
                        [&](const QUuid &tab, Qt::DropActions) {
                            return tab == target ? answer.value_or(Qt::IgnoreAction)
                                                 : Qt::IgnoreAction;
                        }});
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
    // Through the window, as a real drag arrives: the drop goes to the widget that
    // took the drag when it entered.
    const QPointF at = strip->mapTo(&parent, strip->tabRect(1).center());
    const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at.toPoint(), allowed, &mime, Qt::LeftButton, {});
    // Sending the event to the QWindow lets Qt route it to the widget under the point, as with a
    // real drag.
    QCoreApplication::sendEvent(parent.windowHandle(), &enter);
    // The strip takes every drag of files as it enters: another tab may take it.
    QCOMPARE(enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction, Qt::CopyAction);
    QCOMPARE(asked.value(0), target);
    QDragMoveEvent move(at.toPoint(), allowed, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(parent.windowHandle(), &move);
    QCOMPARE(move.isAccepted() ? move.dropAction() : Qt::IgnoreAction, hovered);
    QDropEvent drop(at, allowed, &mime, Qt::LeftButton, {});
    // The drop is preset to MoveAction and marked unaccepted, so the result must come from the
    // strip. A leftover move would fail the comparison, and a drop that is never accepted reads as
    // IgnoreAction.
    drop.setDropAction(Qt::MoveAction);
    drop.setAccepted(false);
    QCoreApplication::sendEvent(parent.windowHandle(), &drop);
    QCOMPARE(drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction, dropped);
    // The leave callback runs exactly once over the whole enter, move and drop sequence.
    QCOMPARE(left, 1);
}

void TestUiWindowParts::volumesFollowMountsAndEjects()
{
    // The temporary tree holds the settings file, so stored values do not leak between runs.
    TestSupport::TempTree tree;
    Core::UserDefaults defaults(tree.path(QStringLiteral("settings.json")));
    Platform::FakeVolumes volumes;
    Platform::FakeSound sound;
    VolumesSection section(volumes, defaults, sound);
    // Nothing is mounted yet, so the section starts hidden.
    QVERIFY(section.isHidden());

    // Only the second volume has its third field set to true, and exactly one eject button
    // results.
    volumes.setMounted(
        {Platform::Volume{QStringLiteral("/"), QStringLiteral("System"), false, true},
         Platform::Volume{QStringLiteral("/media/usb"), {}, true, true}});
    QVERIFY(!section.isHidden());
    QCOMPARE(section.findChildren<QWidget *>(QStringLiteral("volumeRow")).size(), 2);
    const auto ejects = section.findChildren<QToolButton *>(QStringLiteral("ejectButton"));
    QCOMPARE(ejects.size(), 1);
    ejects.first()->click();
    // The row count is polled rather than checked at once, since it may drop only after the click
    // returns.
    VEL_TRY_COMPARE(section.shownVolumes().size(), 1);
    QCOMPARE(volumes.ejectRequests(), QStringList{QStringLiteral("/media/usb")});
    // A successful eject makes no sound.
    QCOMPARE(sound.count(), 0);

    // A volume that will not eject stays listed and beeps.
    section.eject(QStringLiteral("/"));
    VEL_TRY_COMPARE(sound.count(), 1);
    QCOMPARE(section.shownVolumes().size(), 1);

    // An empty mount list hides the section again.
    volumes.setMounted({});
    QVERIFY(section.isHidden());
}

void TestUiWindowParts::collapsingHidesTheRowsAndIsStored()
{
    TestSupport::TempTree tree;
    Core::UserDefaults defaults(tree.path(QStringLiteral("settings.json")));
    Platform::FakeVolumes volumes;
    volumes.setMounted(
        {Platform::Volume{QStringLiteral("/"), QStringLiteral("System"), false, true}});
    Platform::FakeSound sound;
    VolumesSection section(volumes, defaults, sound);
    // Constructing the section does not query the volumes; only refresh does.
    QCOMPARE(volumes.asks(), 0);
    section.refresh();
    section.show();
    auto *header = section.findChild<QToolButton *>(QStringLiteral("volumesHeader"));
    QVERIFY(header);
    QCOMPARE(header->toolTip(), QStringLiteral("Click to collapse"));
    header->click();
    // The collapsed state is written to the defaults under this key.
    QCOMPARE(defaults.boolValue(QStringLiteral("volumesSectionCollapsed")), true);
    QCOMPARE(header->toolTip(), QStringLiteral("Click to show locations"));
    // findChildren also counts hidden widgets, so zero means the rows were removed, not merely
    // hidden.
    QCOMPARE(section.findChildren<QWidget *>(QStringLiteral("volumeRow")).size(), 0);
}

void TestUiWindowParts::symbolsAreDrawnAtTheDevicePixelRatio_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("pixels");
    // The expected size is 16 times the ratio in each direction, so 1.5 gives 24 by 24.
    QTest::newRow("ordinary screen") << 1.0 << QSize(16, 16);
    QTest::newRow("double density") << 2.0 << QSize(32, 32);
    QTest::newRow("one and a half") << 1.5 << QSize(24, 24);
}

void TestUiWindowParts::symbolsAreDrawnAtTheDevicePixelRatio()
{
    QFETCH(qreal, ratio);
    QFETCH(QSize, pixels);
    const QColor red(200, 0, 0);
    const QPixmap direct =
        Window::Ui::symbolPixmap(QStringLiteral("eject.fill"), red, QSize(16, 16), ratio);
    const QPixmap viaIcon =
        Window::Ui::symbolIcon(QStringLiteral("eject.fill"), red).pixmap(QSize(16, 16), ratio);
    for (const QPixmap &pixmap : {direct, viaIcon}) {
        QCOMPARE(pixmap.size(), pixels);
        QCOMPARE(pixmap.devicePixelRatio(), ratio);
        // Drawn in the one colour, not scaled up from a smaller drawing.
        const QImage image = pixmap.toImage();
        // The sample sits at the same relative point for every ratio: half the width across, three
        // quarters of the height down.
        const QColor middle = image.pixelColor(pixels.width() / 2, pixels.height() * 3 / 4);
        QCOMPARE(middle.red(), 200);
        QCOMPARE(middle.alpha(), 255);
    }
    // A disabled control shows the same drawing faintly, in the same colour.
    const QImage disabled = Window::Ui::symbolIcon(QStringLiteral("eject.fill"), red)
                                .pixmap(QSize(16, 16), ratio, QIcon::Disabled)
                                .toImage();
    const QColor faint = disabled.pixelColor(pixels.width() / 2, pixels.height() * 3 / 4);
    // The disabled pixel must be partly transparent, with alpha between 60 and 120, while its red
    // stays within 3 of 200.
    QVERIFY(faint.alpha() > 60 && faint.alpha() < 120);
    QVERIFY(qAbs(faint.red() - 200) <= 3);
}

void TestUiWindowParts::everyToolbarSymbolIsInTheSet()
{
    // TempSettings supplies the defaults the toolbar reads.
    TestSupport::TempSettings settings;
    Core::NotificationCenter center;
    Window::Ui::WindowToolbar toolbar(settings.defaults, center);
    // Back, forward, enclosing folder, four view modes, hidden files and reveal: a
    // name missing from the set would leave its button blank.
    int drawn = 0;
    for (const QAction *action : toolbar.findChildren<QAction *>())
        drawn += action->icon().pixmap(QSize(16, 16)).isNull() ? 0 : 1;
    // The threshold of 9 matches the nine buttons named above.
    QVERIFY(drawn >= 9);
    // An unknown name gives a null icon, and so does a name that climbs out of the set with a
    // relative path.
    QVERIFY(Window::Ui::symbolIcon(QStringLiteral("no.such.symbol"), Qt::black).isNull());
    QVERIFY(Window::Ui::symbolIcon(QStringLiteral("../symbols/folder"), Qt::black).isNull());
}

void TestUiWindowParts::dimmingFadesToItsShadeWithoutAnEffect()
{
    QWidget side;
    side.resize(300, 200);
    auto *dimmer = new PaneDimmer(&side);
    side.show();
    QSignalSpy settled(dimmer, &PaneDimmer::settled);
    dimmer->setDimmed(true);
    // Under way, not yet there: the change fades.
    QVERIFY(dimmer->shade() < PaneDimmer::dimmedShade);
    // The settled signal marks the end of the fade, and the wait is bounded by the hang guard.
    QVERIFY(settled.wait(TestSupport::hangGuardMs));
    QCOMPARE(dimmer->shade(), PaneDimmer::dimmedShade);
    QVERIFY(dimmer->isVisible());
    QCOMPARE(dimmer->geometry(), side.rect());
    // The side itself is never redrawn through an effect for the fade.
    QVERIFY(!side.graphicsEffect());
    // The overlay follows the side's resize without being told.
    side.resize(400, 250);
    QCOMPARE(dimmer->geometry(), side.rect());

    // AtOnce skips the fade, so the shade is 0 and the overlay is hidden immediately.
    dimmer->setDimmed(false, PaneDimmer::Fade::AtOnce);
    QCOMPARE(dimmer->shade(), 0.0);
    QVERIFY(!dimmer->isVisible());
}

void TestUiWindowParts::folderDialogChoosesSeveralFoldersFromHome()
{
    const Window::FolderChooser::Request request = Window::registerFoldersRequest();
    QCOMPARE(request.prompt, QStringLiteral("Add"));
    QCOMPARE(request.startFolder, QDir::homePath());
    // The dialog is created without a parent and never shown; the unique_ptr deletes it.
    std::unique_ptr<QFileDialog> dialog(Window::DialogFolderChooser::makeDialog(nullptr, request));
    QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Add"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Choose a folder to show in the sidebar"));
    // Canonical paths let the comparison pass when the home directory is reached through a
    // symlink.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir::home().canonicalPath());
    auto *list = dialog->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QVERIFY(list);
    // ExtendedSelection lets several folders be chosen in one pass.
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// The moc include that follows is needed because the Q_OBJECT class is declared in this .cpp file.
VEL_TEST_MAIN(TestUiWindowParts)
#include "test_ui_window_parts.moc"
