// The sheets of later parts open through the browser's fields; the two commands that
// reach them (Get Info and custom actions) follow their own rules.

#include "browser_fixture.h"
#include "core/notification_names.h"

#include "platform/fake_extended_attributes.h"
#include "platform/file_system.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QSignalSpy>

using namespace BrowserTest;
using namespace Qt::StringLiterals;
using Browser::Presentation;

class TestBrowserPresentations : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Get Info takes the first selected item in display order, else the folder shown.
    void showInfoTakesTheFirstSelectedItemOrTheFolder()
    {
        Fixture f;
        // Without an Information presenter, infoItem would be cleared right after being set (see
        // fieldsStaySetOnlyWhileASheetCanShow).
        f.presenters.insert(Presentation::Information, {});
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s), item(u"/a/3"_s)};
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->reload(false);
        // The listing has to be in for display order to exist: with /a/1, /a/2, /a/3 listed, the
        // selection {/a/3, /a/2} yields /a/2 as first.
        f.queue.finishAll();
        view->selection().set({u"/a/3"_s, u"/a/2"_s});
        // The posted notification reaches the view through the fixture's center and has the same
        // effect as calling commands().showInfo().
        f.post(Core::Names::tessalineShowInfo);
        QCOMPARE(view->sheets().infoItem()->path(), u"/a/2"_s);
        view->sheets().dismiss(Presentation::Information);
        QVERIFY(!view->sheets().infoItem());

        // With nothing selected, Get Info falls back to the folder shown, /a.
        view->selection().set({});
        view->commands().showInfo();
        QCOMPARE(view->sheets().infoItem()->path(), u"/a"_s);
    }

    // A tab opened to show an item (another program asked) selects it once its listing
    // holds it and opens its Get Info sheet, once: a later listing keeps what the user
    // selected since.
    void askedItemIsSelectedOnceListedThenShown()
    {
        Fixture f;
        f.presenters.insert(Presentation::Information, {});
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s)};
        // The view is built from an explicit context so that reveal and revealInfo can be set
        // before it exists.
        Browser::BrowserContext context = f.tabContext(u"/a"_s, u"/a"_s);
        context.reveal = {u"/a/2"_s};
        context.revealInfo = true;
        Browser::FileBrowserView view(context, f.services());
        view.reload(false);
        // Revealing waits for the listing, so nothing is selected or shown before finishAll runs
        // it.
        QVERIFY(view.selection().isEmpty());
        QVERIFY(!view.sheets().infoItem());
        f.queue.finishAll();
        QCOMPARE(view.selection().paths(), QStringList{u"/a/2"_s});
        QCOMPARE(view.sheets().infoItem()->path(), u"/a/2"_s);

        view.sheets().dismiss(Presentation::Information);
        view.selection().set({u"/a/1"_s});
        // A forced reload after the user picked /a/1 must not apply the reveal again: the
        // selection stays /a/1 and no sheet reopens.
        view.reload(true);
        f.queue.finishAll();
        QCOMPARE(view.selection().paths(), QStringList{u"/a/1"_s});
        QVERIFY(!view.sheets().infoItem());
    }

    // An item listed by name alone is read before its facts are shown.
    void showInfoReadsAnItemWhoseStatusIsNotRead()
    {
        Fixture f;
        f.presenters.insert(Presentation::Information, {});
        TestSupport::TempTree tree;
        const QString file = tree.file(u"notes.txt"_s, "hello");
        Core::FileItem::Fields fields = item(file).fields();
        // Size -1 with statusKnown false mimics an entry listed by name only. The file on disk
        // holds "hello", five bytes, so a size of 5 afterwards shows it was read from the disk.
        fields.size = -1;
        fields.statusKnown = false;
        f.disk[tree.root()] = {Core::FileItem(fields)};
        // The real local file system and fake attributes replace the fixture's services, so
        // showInfo reads the actual file under the temporary tree.
        const auto fileSystem = Platform::makeLocalFileSystem();
        Platform::FakeExtendedAttributes attributes;
        Browser::BrowserServices services = f.services();
        services.fileSystem = fileSystem.get();
        services.attributes = &attributes;
        Browser::FileBrowserView view(f.tabContext(tree.root(), tree.root()), services);
        view.reload(false);
        f.queue.finishAll();
        view.selection().set({file});
        view.commands().showInfo();
        QCOMPARE(view.sheets().infoItem()->path(), file);
        QVERIFY(view.sheets().infoItem()->statusKnown());
        QCOMPARE(view.sheets().infoItem()->size(), std::optional<qint64>(5));
    }

    // Quick Look previews the first selected item in display order, closes a visible
    // preview whatever is selected, and the preview it asked for follows its selection.
    void quickLookTogglesThePreviewOfTheFirstSelectedItem()
    {
        Fixture f;
        bool visible = false;
        QStringList calls;
        QList<const QObject *> requesters;
        // The hooks record every call in order; the visible flag decides what isVisible reports,
        // and with it whether a post shows or closes.
        f.quickLook.isVisible = [&] { return visible; };
        f.quickLook.show = [&](const QString &path, const QObject *requester) {
            calls.append(u"show "_s + path);
            requesters.append(requester);
        };
        f.quickLook.close = [&] { calls.append(u"close"_s); };
        f.quickLook.follow = [&](const QString &path, const QObject *requester) {
            calls.append(u"follow "_s + path);
            requesters.append(requester);
        };
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s), item(u"/a/3"_s)};
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->reload(false);
        f.queue.finishAll();

        // With an empty selection, a Quick Look post makes no call at all, neither show nor close.
        f.post(Core::Names::tessalineQuickLook);
        QCOMPARE(calls, QStringList());
        view->selection().set({u"/a/3"_s, u"/a/2"_s});
        calls.clear();
        requesters.clear();
        f.post(Core::Names::tessalineQuickLook);
        QCOMPARE(calls, QStringList{u"show /a/2"_s});
        // Once the preview is visible, a selection change calls follow with /a/1, and the next
        // post closes the preview despite the selection. Hence the sequence show, follow, close.
        visible = true;
        view->selection().set({u"/a/1"_s});
        f.post(Core::Names::tessalineQuickLook);
        QCOMPARE(calls, (QStringList{u"show /a/2"_s, u"follow /a/1"_s, u"close"_s}));
        // Only show and follow pass a requester, and both pass the view itself; close takes none.
        QCOMPARE(requesters, (QList<const QObject *>{view.get(), view.get()}));
    }

    // Get Info opens one panel, in the browser of the key window, not one per window.
    void showInfoActsInTheKeyWindowOnly()
    {
        Fixture f;
        f.presenters.insert(Presentation::Information, {});
        f.disk[u"/a"_s] = {item(u"/a/1"_s)};
        QObject first;
        QObject second;
        auto one = f.browser(u"/a"_s, u"/a"_s);
        auto two = f.browser(u"/a"_s, u"/a"_s);
        // Both views show /a with nothing listed or selected. Only the view whose window equals
        // f.keyWindow opens a sheet, and that sheet falls back to the folder.
        one->setWindow(&first);
        two->setWindow(&second);
        f.keyWindow = &second;
        f.post(Core::Names::tessalineShowInfo);
        QVERIFY(!one->sheets().infoItem());
        QVERIFY(two->sheets().infoItem());
    }

    // Rename with several items selected hands them, in display order, to the batch
    // sheet; with one it renames in place, with none it beeps.
    void renameTakesSeveralItemsToTheBatchSheet()
    {
        Fixture f;
        f.presenters.insert(Presentation::BatchRename, {});
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s), item(u"/a/3"_s)};
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->reload(false);
        f.queue.finishAll();
        // Set as {/a/3, /a/1}, the items reach the batch sheet in display order, /a/1 then /a/3.
        view->selection().set({u"/a/3"_s, u"/a/1"_s});
        view->commands().renameCommand();
        QVERIFY(view->sheets().batchRenameItems());
        QCOMPARE(idsOf(*view->sheets().batchRenameItems()), (QStringList{u"/a/1"_s, u"/a/3"_s}));
        QVERIFY(!view->sheets().renameItem());
        QCOMPARE(f.beeps, 0);

        view->sheets().dismiss(Presentation::BatchRename);
        view->selection().set({u"/a/2"_s});
        view->commands().renameCommand();
        QVERIFY(!view->sheets().batchRenameItems());
        QCOMPARE(view->sheets().renameItem()->path(), u"/a/2"_s);
        // Cancelling the inline rename clears renameItem before the empty-selection case is tried.
        view->sheets().cancelInlineRename();
        view->selection().set({});
        view->commands().renameCommand();
        // With nothing selected, rename does nothing but beep once, as counted by f.beeps.
        QCOMPARE(f.beeps, 1);
    }

    // A sheet no part provides never leaves its field set; one that exists keeps it
    // until it is dismissed.
    void fieldsStaySetOnlyWhileASheetCanShow_data()
    {
        QTest::addColumn<int>("presentation");
        QTest::newRow("information") << int(Presentation::Information);
        QTest::newRow("comparison") << int(Presentation::Comparison);
        QTest::newRow("batch rename") << int(Presentation::BatchRename);
        QTest::newRow("content rename") << int(Presentation::ContentRename);
        QTest::newRow("commit") << int(Presentation::Commit);
    }
    void fieldsStaySetOnlyWhileASheetCanShow()
    {
        QFETCH(int, presentation);
        // The data table carries the presentation as an int, which is cast back here.
        const auto which = Presentation(presentation);
        // Sets the field behind the chosen presentation; the switch has one case for each of the
        // five table rows.
        const auto open = [which](Browser::FileBrowserView &view) {
            switch (which) {
            case Presentation::Information:
                view.sheets().setInfoItem(item(u"/a/1"_s));
                break;
            case Presentation::Comparison:
                view.sheets().setDiffPair({QUuid::createUuid(), u"/a/1"_s, u"/a/2"_s});
                break;
            case Presentation::BatchRename:
                view.sheets().setBatchRenameItems({item(u"/a/1"_s), item(u"/a/2"_s)});
                break;
            case Presentation::ContentRename:
                view.sheets().setContentRenameTargets({u"/a/1.pdf"_s});
                break;
            case Presentation::Commit:
                view.sheets().setCommitting();
                break;
            }
        };
        Fixture without;
        auto bare = without.browser(u"/a"_s, u"/a"_s);
        QSignalSpy changes(&bare->sheets(), &Browser::BrowserSheets::presentationChanged);
        open(*bare);
        QVERIFY(!bare->sheets().isPresenting(which));
        // Without a presenter the field still ends unset, yet two changes are signalled along the
        // way.
        QCOMPARE(changes.size(), 2);

        Fixture with;
        with.presenters.insert(which, {});
        auto view = with.browser(u"/a"_s, u"/a"_s);
        open(*view);
        QVERIFY(view->sheets().isPresenting(which));
        // With a presenter the field holds until dismiss is called for that presentation.
        view->sheets().dismiss(which);
        QVERIFY(!view->sheets().isPresenting(which));
    }

    // Finishing rename and file from contents relists the folder and empties the
    // selection.
    void finishedContentRenameRelists()
    {
        Fixture f;
        f.presenters.insert(Presentation::ContentRename, {});
        f.disk[u"/a"_s] = {item(u"/a/scan.pdf"_s)};
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->reload(false);
        f.queue.finishAll();
        view->selection().set({u"/a/scan.pdf"_s});
        view->sheets().setContentRenameTargets({u"/a/scan.pdf"_s});
        // The disk is changed before dismissing, so the relisting that dismissal starts finds the
        // new name. finishAll is needed because that listing is queued.
        f.disk[u"/a"_s] = {item(u"/a/2024-05-01 Invoice.pdf"_s)};
        view->sheets().dismiss(Presentation::ContentRename);
        f.queue.finishAll();
        QVERIFY(view->selection().isEmpty());
        QCOMPARE(view->listing().items().first().path(), u"/a/2024-05-01 Invoice.pdf"_s);
    }

    // A custom action runs in the key window's browser only, whatever window the
    // notification names, on the selection in display order.
    void customActionRunsInTheKeyWindowOnly_data()
    {
        QTest::addColumn<bool>("browserInKeyWindow");
        QTest::addColumn<bool>("objectIsOtherWindow");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("runs");
        QTest::newRow("key window") << true << false << true << true;
        QTest::newRow("key window, other window named") << true << true << true << true;
        QTest::newRow("not the key window") << false << false << true << false;
        QTest::newRow("not the key window, named") << false << true << true << false;
        QTest::newRow("no action") << true << false << false << false;
    }
    void customActionRunsInTheKeyWindowOnly()
    {
        QFETCH(bool, browserInKeyWindow);
        QFETCH(bool, objectIsOtherWindow);
        QFETCH(bool, withAction);
        QFETCH(bool, runs);
        Fixture f;
        QObject keyWindow;
        QObject otherWindow;
        f.keyWindow = &keyWindow;
        QList<QStringList> ran;
        QString ranIn;
        f.disk[u"/a"_s] = {item(u"/a/1"_s), item(u"/a/2"_s), item(u"/a/3"_s)};
        Browser::BrowserServices services = f.services();
        // Replacing runCustomAction captures the files and folder the view passes, in place of
        // running anything.
        services.runCustomAction = [&](const Core::CustomAction &, const QStringList &files,
                                       const QString &folder) {
            ran << files;
            ranIn = folder;
        };
        Browser::FileBrowserView view(f.tabContext(u"/a"_s, u"/a"_s), services);
        view.setWindow(browserInKeyWindow ? &keyWindow : &otherWindow);
        view.reload(false);
        f.queue.finishAll();
        view.selection().set({u"/a/3"_s, u"/a/1"_s});
        QVariantMap info;
        // Without customActionKey in the info map there is no action to run, which gives the "no
        // action" row.
        if (withAction)
            info.insert(Core::customActionKey,
                        QVariant::fromValue(Core::CustomAction{u"id"_s, u"Zip"_s, u"zip"_s}));
        // The notification's object is the other window or empty; the table shows it has no effect
        // on which browser runs.
        f.post(Core::Names::tessalineRunCustomAction,
               objectIsOtherWindow ? QVariant::fromValue(&otherWindow) : QVariant(), info);
        QCOMPARE(ran.size(), runs ? 1 : 0);
        if (runs) {
            // The files arrive in display order, /a/1 then /a/3, and the folder passed is the one
            // shown, /a.
            QCOMPARE(ran.first(), (QStringList{u"/a/1"_s, u"/a/3"_s}));
            QCOMPARE(ranIn, u"/a"_s);
        }
    }
};

VEL_TEST_MAIN_CORE(TestBrowserPresentations)
#include "test_browser_presentations.moc"
