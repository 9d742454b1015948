// The palette panel's keys and hints, and the overlay that closes once.
#include "palette/palette_model.h"
#include "palette/palette_usage_store.h"
#include "palette/ui/command_palette_view.h"
#include "palette/ui/palette_overlay.h"
#include "testsupport/temp_settings.h"
#include "testsupport/test_main.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Palette::PaletteCommand;
using Palette::PaletteModel;
using Palette::Ui::PaletteOverlay;

namespace {

// Shared setup for one palette test. The usage store reads from the temporary settings, the host
// widget carries the overlay, and events logs each action run and each "closed" signal in order.
// The QPointer turns null once the overlay is deleted, which tests wait for.
struct PaletteFixture
{
    TestSupport::TempSettings settings;
    Palette::PaletteUsageStore usage{settings.defaults};
    QWidget host;
    QStringList events;
    QPointer<PaletteOverlay> overlay;

    // The title equals the id, so typing an id finds its entry. Each action appends the id to
    // events, a secondary action appends "<id> second", and a folder entry points at /f/<id>,
    // which the move test expects as its destination.
    PaletteCommand entry(const QString &id, bool secondary = false, bool folder = false)
    {
        PaletteCommand c;
        c.id = id;
        c.title = id;
        c.primaryLabel = u"Run"_s;
        c.action = [this, id] { events.append(id); };
        if (secondary) {
            c.secondaryLabel = u"New Tab"_s;
            c.secondaryAction = [this, id] { events.append(id + u" second"_s); };
        }
        if (folder)
            c.folderURL = QUrl::fromLocalFile(u"/f/"_s + id);
        return c;
    }

    // Builds the model over the given commands and the fixture's usage store, hands it to a new
    // overlay on the host, and logs "closed". It then waits for the window to be active and the
    // field to hold focus, so that later key clicks reach the field. A failed QVERIFY here returns
    // from open alone.
    void open(Palette::PaletteCommands commands)
    {
        host.resize(900, 700);
        auto model = std::make_unique<PaletteModel>(std::move(commands), nullptr, nullptr, usage);
        overlay = new PaletteOverlay(std::move(model), &host);
        QObject::connect(overlay, &PaletteOverlay::closed, [this] { events.append(u"closed"_s); });
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host, TestSupport::hangGuardMs));
        VEL_TRY_VERIFY(field()->hasFocus());
    }

    // Both accessors reach through the overlay, so they may only be called while the overlay still
    // exists.
    QLineEdit *field() const { return overlay->view().field(); }
    PaletteModel &model() const { return overlay->model(); }

    // Collects the texts of every label under the "paletteHints" widget in child order, so key and
    // label alternate, as in "↵", "Run".
    QStringList hints() const
    {
        QStringList texts;
        const auto labels =
            overlay->view().findChild<QWidget *>(u"paletteHints"_s)->findChildren<QLabel *>();
        for (const QLabel *label : labels)
            texts.append(label->text());
        return texts;
    }
};

// The part of a drawn row that holds anything but its background.
QRect inkOf(const QImage &row)
{
    // The top-left pixel is taken as the background colour, so that corner must be empty of ink.
    const QRgb background = row.pixel(0, 0);
    QRect ink;
    // Uniting 1×1 rectangles gives the bounding box of every non-background pixel; a row with no
    // ink gives an empty rectangle.
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < row.width(); ++x)
            if (row.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Two drawings of one text, placed apart, differ only in the smoothing of a few edge
// pixels; a text in another order differs almost everywhere.
bool looksAlike(const QImage &a, const QImage &b)
{
    // Images of different sizes never count as alike.
    if (a.size() != b.size())
        return false;
    qsizetype differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96;
    // Images count as alike when fewer than one pixel in 20 differs: a 200×20 crop has 4000 pixels
    // and allows at most 199.
    return differing * 20 < qsizetype(a.width()) * a.height();
}

// Copies of two drawn rows plus whether the list showed a horizontal scroll bar, so the result
// outlives the fixture that drew them.
struct DrawnRows
{
    QImage symbolOnly;
    QImage pathOnly;
    bool scrollsSideways = true;
};

// A row with only a symbol and one with only a path, drawn in a palette of the given
// direction.
DrawnRows drawnRows(Qt::LayoutDirection direction)
{
    // Each call builds and tears down its own fixture, so the two directions are drawn in separate
    // windows.
    PaletteFixture f;
    f.host.setLayoutDirection(direction);
    PaletteCommand symbol = f.entry(u"symbol"_s);
    // A single-space title leaves the symbol as the row's only ink; the path row below is made the
    // same way, with only its subtitle.
    symbol.title = u" "_s;
    symbol.symbol = u"folder"_s;
    PaletteCommand path = f.entry(u"path"_s);
    path.title = u" "_s;
    path.subtitle = u"/tmp/a/Work"_s;
    // The plain entry "a" takes index 0, so the symbol row and the path row are rows 1 and 2.
    f.open({f.entry(u"a"_s), symbol, path});
    // The list draws on the panel's background, so the panel is what is grabbed.
    QWidget *panel = &f.overlay->view();
    QListView *list = f.overlay->view().list();
    // RGB32 drops alpha, so that pixels compare by colour alone.
    const QImage drawn = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto row = [&](int index) {
        // visualRect is in viewport coordinates; its corner is mapped into the panel grab before
        // the row is cut out.
        const QRect rect = list->visualRect(list->model()->index(index, 0));
        return drawn.copy(QRect(list->viewport()->mapTo(panel, rect.topLeft()), rect.size()));
    };
    return {row(1), row(2), list->horizontalScrollBar()->isVisible()};
}

} // namespace

// GUI tests of the palette overlay: key handling, input-method composition, hint labels, move
// mode, focus return and right-to-left drawing.
class TestUiCommandPalette : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keysRunMoveAndClose_data();
    void keysRunMoveAndClose();
    void keysGoToTheInputMethodWhileItComposes();
    void hintsFollowTheSelection();
    void escapeLeavesMoveModeThenCloses();
    void moveHereClosesOnceAndMovesOnce();
    void rowsMirrorForRightToLeftAndPathsKeepTheirOrder();
    void closingGivesTheFocusBack_data();
    void closingGivesTheFocusBack();
};

// Each row lists the keys typed into the field, the modifiers for the last key only, and the
// expected event log. "closed" comes before the action in every row.
void TestUiCommandPalette::keysRunMoveAndClose_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<Qt::KeyboardModifiers>("lastModifiers");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("Return runs the first entry")
        << QList<int>{Qt::Key_Return} << Qt::KeyboardModifiers()
        << QStringList{u"closed"_s, u"a"_s};
    QTest::newRow("Down then Enter runs the second")
        << QList<int>{Qt::Key_Down, Qt::Key_Enter} << Qt::KeyboardModifiers()
        << QStringList{u"closed"_s, u"b"_s};
    QTest::newRow("Up wraps to the last")
        << QList<int>{Qt::Key_Up, Qt::Key_Return} << Qt::KeyboardModifiers()
        << QStringList{u"closed"_s, u"c"_s};
    QTest::newRow("Ctrl+Return runs the second action")
        << QList<int>{Qt::Key_Return} << Qt::KeyboardModifiers(Qt::ControlModifier)
        << QStringList{u"closed"_s, u"a second"_s};
    QTest::newRow("Escape closes")
        << QList<int>{Qt::Key_Escape} << Qt::KeyboardModifiers() << QStringList{u"closed"_s};
}

void TestUiCommandPalette::keysRunMoveAndClose()
{
    QFETCH(QList<int>, keys);
    QFETCH(Qt::KeyboardModifiers, lastModifiers);
    QFETCH(QStringList, events);
    PaletteFixture f;
    f.open({f.entry(u"a"_s, true), f.entry(u"b"_s), f.entry(u"c"_s)});
    // Only the final key carries the row's modifiers, so Ctrl applies to Return alone.
    for (qsizetype i = 0; i < keys.size(); ++i)
        QTest::keyClick(f.field(), Qt::Key(keys.at(i)),
                        i + 1 == keys.size() ? lastModifiers : Qt::NoModifier);
    QCOMPARE(f.events, events);
    // The caret stayed in the field: the arrows went to the palette alone.
    VEL_TRY_VERIFY(!f.overlay);
}

void TestUiCommandPalette::keysGoToTheInputMethodWhileItComposes()
{
    PaletteFixture f;
    f.open({f.entry(u"a"_s), f.entry(u"b"_s)});
    // A composing event with a preedit string and no attributes puts the field into composition.
    // Down, Return and Escape then belong to the input method: the selection stays at 0, nothing
    // runs and the palette stays open.
    QInputMethodEvent composing(u"かな"_s, {});
    QCoreApplication::sendEvent(f.field(), &composing);
    QTest::keyClick(f.field(), Qt::Key_Down);
    QTest::keyClick(f.field(), Qt::Key_Return);
    QTest::keyClick(f.field(), Qt::Key_Escape);
    QCOMPARE(f.model().selected(), 0);
    QVERIFY(f.events.isEmpty());

    // Committing ends composition; the committed text becomes both the field text and the model's
    // query.
    QInputMethodEvent committed;
    committed.setCommitString(u"かな"_s);
    QCoreApplication::sendEvent(f.field(), &committed);
    QCOMPARE(f.field()->text(), u"かな"_s);
    QCOMPARE(f.model().query(), u"かな"_s);
    QTest::keyClick(f.field(), Qt::Key_Return);
    QCOMPARE(f.events, QStringList{u"closed"_s}); // nothing matches: Return only closes
}

void TestUiCommandPalette::hintsFollowTheSelection()
{
    PaletteFixture f;
    f.open({f.entry(u"a"_s, true), f.entry(u"b"_s)});
    // The first entry has a secondary action, so the hints show the primary key and label followed
    // by "Ctrl+↵" and the secondary label. Moving to the second entry leaves only the primary
    // pair.
    QCOMPARE(f.hints(), (QStringList{u"↵"_s, u"Run"_s, u"Ctrl+↵"_s, u"New Tab"_s}));
    QTest::keyClick(f.field(), Qt::Key_Down);
    QCOMPARE(f.hints(), (QStringList{u"↵"_s, u"Run"_s}));
    auto *empty = f.overlay->view().findChild<QLabel *>(u"paletteEmptyText"_s);
    QVERIFY(!empty->isVisible());
    // "zzz" matches no title, so the hints empty out and the empty-list text appears.
    QTest::keyClicks(f.field(), u"zzz"_s);
    QVERIFY(f.hints().isEmpty());
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), u"No matching commands"_s);
}

void TestUiCommandPalette::closingGivesTheFocusBack_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return runs an entry") << int(Qt::Key_Return);
}

// The keys typed after the palette go where they went before it, not to whatever
// widget follows the palette in the window.
void TestUiCommandPalette::closingGivesTheFocusBack()
{
    // The host holds two line edits, and the second one has focus before the palette opens. Both
    // closing keys must hand focus back to it, not to the first.
    QFETCH(int, key);
    PaletteFixture f;
    auto *layout = new QVBoxLayout(&f.host);
    auto *first = new QLineEdit(&f.host);
    auto *list = new QLineEdit(&f.host);
    layout->addWidget(first);
    layout->addWidget(list);
    f.host.show();
    list->setFocus();
    VEL_TRY_VERIFY(list->hasFocus());
    // Shown over a window on screen, as the main window shows it.
    auto model = std::make_unique<PaletteModel>(Palette::PaletteCommands{f.entry(u"a"_s)}, nullptr,
                                                nullptr, f.usage);
    f.overlay = new PaletteOverlay(std::move(model), &f.host);
    // open() is not used here, so the overlay is shown and its field focused by hand.
    f.overlay->show();
    f.field()->setFocus();
    VEL_TRY_VERIFY(f.field()->hasFocus());
    QTest::keyClick(f.field(), Qt::Key(key));
    VEL_TRY_VERIFY(!f.overlay);
    QCOMPARE(QApplication::focusWidget(), list);
}

void TestUiCommandPalette::escapeLeavesMoveModeThenCloses()
{
    PaletteFixture f;
    // keepsPaletteOpen lets the move entry run without closing the palette. Its Return logs "move"
    // and starts move mode with the three files onBeginMove returns.
    PaletteCommand move = f.entry(u"move"_s);
    move.keepsPaletteOpen = true;
    f.open({move, f.entry(u"Work"_s, false, true)});
    const QList<QUrl> files{QUrl::fromLocalFile(u"/h/a.txt"_s), QUrl::fromLocalFile(u"/h/b"_s),
                            QUrl::fromLocalFile(u"/h/c"_s)};
    f.model().onBeginMove = [files] { return files; };
    QTest::keyClick(f.field(), Qt::Key_Return);
    QVERIFY(f.model().isMoving());
    auto *moving = f.overlay->view().findChild<QLabel *>(u"paletteMovingText"_s);
    QCOMPARE(moving->text(), u"3 items"_s);
    QCOMPARE(f.field()->placeholderText(), u"Search for a destination folder"_s);
    // Typing "wo" first shows that leaving move mode also clears the query and resets the
    // selection to 0.
    QTest::keyClicks(f.field(), u"wo"_s);
    QTest::keyClick(f.field(), Qt::Key_Escape);
    QVERIFY(!f.model().isMoving());
    // The field is marked as a search, not with the sign of a key Linux keyboards lack.
    QCOMPARE(f.overlay->view().findChild<QLabel *>(u"paletteModeSymbol"_s)->property("symbol"),
             QVariant(u"magnifyingglass"_s));
    QCOMPARE(f.field()->text(), QString());
    QCOMPARE(f.model().selected(), 0);
    QVERIFY(f.overlay && !f.overlay->isClosing());
    QTest::keyClick(f.field(), Qt::Key_Escape);
    // The first Escape only left move mode; the second one closes the palette.
    QCOMPARE(f.events, (QStringList{u"move"_s, u"closed"_s}));
}

void TestUiCommandPalette::moveHereClosesOnceAndMovesOnce()
{
    PaletteFixture f;
    PaletteCommand move = f.entry(u"move"_s);
    move.keepsPaletteOpen = true;
    f.open({move, f.entry(u"Work"_s, false, true)});
    const QList<QUrl> files{QUrl::fromLocalFile(u"/h/a.txt"_s)};
    f.model().onBeginMove = [files] { return files; };
    int moves = 0;
    // The callback checks that the moved list and the destination are the fixture's folder URL
    // /f/Work, and counts its calls.
    f.model().onMove = [&](const QList<QUrl> &moved, const QUrl &to) {
        ++moves;
        QCOMPARE(moved, files);
        QCOMPARE(to, QUrl::fromLocalFile(u"/f/Work"_s));
    };
    QTest::keyClick(f.field(), Qt::Key_Return);
    // A single file shows its file name, where three showed "3 items".
    QCOMPARE(f.overlay->view().findChild<QLabel *>(u"paletteMovingText"_s)->text(), u"a.txt"_s);
    // The second Return picks the Work folder entry as the destination. The log then shows "move"
    // and "closed" but not "Work", so the folder's own action does not run in move mode.
    QTest::keyClick(f.field(), Qt::Key_Return);
    QCOMPARE(moves, 1);
    QCOMPARE(f.events, (QStringList{u"move"_s, u"closed"_s}));
    VEL_TRY_VERIFY(!f.overlay);
}

// In Arabic and Hebrew a row is mirrored: its symbol leads on the right. A path reads
// left to right there too, in its order, not as "tmp/a/Work/"; and no row is wider than
// the list, so nothing scrolls sideways.
void TestUiCommandPalette::rowsMirrorForRightToLeftAndPathsKeepTheirOrder()
{
    // Each direction is drawn in a fresh palette, and neither may show a horizontal scroll bar.
    const DrawnRows leftToRight = drawnRows(Qt::LeftToRight);
    const DrawnRows rightToLeft = drawnRows(Qt::RightToLeft);
    QVERIFY(!leftToRight.scrollsSideways && !rightToLeft.scrollsSideways);
    // Half the right-to-left row width is the dividing line for both directions.
    const int width = rightToLeft.symbolOnly.width();
    // Left to right, the symbol's ink ends before the middle; right to left, it starts after it.
    QVERIFY(inkOf(leftToRight.symbolOnly).right() < width / 2);
    QVERIFY(inkOf(rightToLeft.symbolOnly).left() > width / 2);
    const QRect pathInk = inkOf(rightToLeft.pathOnly);
    // The right-to-left path sits on the right half, yet its cropped ink must match the
    // left-to-right drawing, which a reversed segment order would not.
    QVERIFY(pathInk.left() > width / 2);
    QVERIFY(looksAlike(rightToLeft.pathOnly.copy(pathInk),
                       leftToRight.pathOnly.copy(inkOf(leftToRight.pathOnly))));
}

VEL_TEST_MAIN(TestUiCommandPalette)
#include "test_ui_command_palette.moc"
