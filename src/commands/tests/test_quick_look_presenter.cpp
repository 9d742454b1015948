/*
 * Drives QuickLookPresenter through a Fixture that supplies a FakePanel created on demand and a
 * background runner that runs work either at once or on a queue. It also supplies a
 * MarkdownPreviewFolder under "private". Markdown files are rendered into .html pages named by
 * their base name and shown as rendered items, while other files are shown as they are. With the
 * queue, a test can finish jobs out of order, to check that stale renders are dropped and that
 * long documents first get a partial page and then the whole one. close() hides the panel and
 * deletes only this run's pages, plus the folder once nothing else is in it.
 */
#include "commands/quick_look_presenter.h"
#include "core/markdown_to_html.h"
#include "platform/file_system.h"

#include "panel_test_queue.h"
#include "testsupport/temp_tree.h"
#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

using namespace Commands;
using TestSupport::TempTree;

namespace {

// Records what the presenter makes the panel do: whether it is visible, how often it was brought
// to the front, how often it reloaded, and the item it last showed.
class FakePanel : public QuickLookPanel
{
public:
    bool isVisible() const override { return visible; }
    void setDataSource(QuickLookPresenter *presenter) override { source = presenter; }
    void reloadData() override
    {
        ++reloads;
        // Index 7 is asked for on purpose, since the presenter returns its one item for any index.
        // With no data source set, nothing is shown.
        shown = source ? source->previewItem(7) : std::nullopt;
    }
    void makeKeyAndOrderFront() override
    {
        visible = true;
        ++fronts;
    }
    // Only hides the panel and does not tell the presenter, just as the panel's own controls
    // would.
    void orderOut() override { visible = false; }

    QuickLookPresenter *source = nullptr;
    std::optional<PreviewItem> shown;
    bool visible = false;
    int reloads = 0;
    int fronts = 0;
};

// A presenter over a temporary tree: files under "files/", pages under "private/".
struct Fixture
{
    TempTree tree;
    std::unique_ptr<Platform::FileSystem> fileSystem = Platform::makeLocalFileSystem();
    std::unique_ptr<FakePanel> panel;
    bool panelAvailable = true;
    PanelTest::Queue queue;
    bool queued = false;
    MarkdownPreviewFolder folder{tree.folder(QStringLiteral("private"))};
    // Members are built in declaration order, so fileSystem, panel, queue and folder all exist
    // before services() reads them here; moving presenter above them would hand it unset services.
    QuickLookPresenter presenter{services()};

    QuickLookPresenter::Services services()
    {
        QuickLookPresenter::Services s;
        s.fileSystem = fileSystem.get();
        // A panel is made only when the caller asks for one and panelAvailable is set; otherwise
        // the existing panel or null comes back, so with panelAvailable false the panel stays
        // null.
        s.panel = [this](bool create) -> QuickLookPanel * {
            if (!panel && create && panelAvailable)
                panel = std::make_unique<FakePanel>();
            return panel.get();
        };
        // When not queued, the work and its completion run inline, so show() has finished by the
        // time it returns. When queued, the job waits in the queue until a test finishes it.
        s.runInBackground = [this](QObject *context, std::function<void()> work,
                                   std::function<void()> done) {
            if (queued) {
                queue.runner()(context, std::move(work), std::move(done));
                return;
            }
            work();
            done();
        };
        s.folder = folder;
        return s;
    }
    QString file(const QString &name, const QByteArray &content)
    {
        return tree.file(QStringLiteral("files/") + name, content);
    }
    // Only builds the path where the presenter's page would be; nothing is created.
    QString page(const QString &name) const { return folder.path() + u'/' + name; }
};

// Runs the queued job `i` and takes it off the queue.
void finishJob(PanelTest::Queue &queue, qsizetype i)
{
    // The job is finished before it is removed. Every later job's index then drops by one, so
    // callers must take that shift into account.
    queue.finish(i);
    queue.jobs.removeAt(i);
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray longMarkdown()
{
    QByteArray text;
    // Repeats numbered sections until the text is at least four times previewPageBytes, then adds
    // a last line, so a page built from the start can never equal the whole page.
    for (int i = 0; text.size() < 4 * previewPageBytes; ++i)
        text += "## Part " + QByteArray::number(i) + "\n\nSome **words** of part " +
                QByteArray::number(i) + ".\n\n";
    return text + "The last line.\n";
}

int modeOf(const QString &path)
{
    struct stat status = {};
    // lstat reports a symlink's own mode rather than its target's. Masking with 0777 keeps only
    // the permission bits, and -1 means the path is missing.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                      : -1;
}

} // namespace

class TestQuickLookPresenter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void markdownIsShownAsItsRenderedPage();
    void otherFilesAreShownAsTheyAre_data();
    void otherFilesAreShownAsTheyAre();
    void sameBaseNameSharesOnePage();
    void pagesStayUntilTheNextClose();
    void closeBeforeAnyPanelChangesNothing();
    void withoutAPanelShowOnlyRecordsTheUrl();
    void anEarlierRenderThatFinishesLateIsNotShown();
    void followMovesOnlyTheAskingBrowsersPreview();
    void pageFolderIsPrivate();
    void aFolderThatIsALinkIsRefused();
    void aLongDocumentShowsItsStartThenItsWholePage();
    void lateWorkNeverReplacesANewerPage();
    void workAfterACloseLeavesNoPage();
};

void TestQuickLookPresenter::markdownIsShownAsItsRenderedPage()
{
    Fixture f;
    const QString notes = f.file(QStringLiteral("notes.md"), "# Plans\n\n- one\n- two\n");
    f.presenter.show(notes);

    QVERIFY(f.panel && f.panel->visible);
    QCOMPARE(f.panel->fronts, 1);
    // The expected item is the rendered page in the page folder, titled with the Markdown file's
    // name and flagged as rendered.
    const PreviewItem expected{f.page(QStringLiteral("notes.html")), QStringLiteral("notes.md"),
                               true};
    QCOMPARE(f.panel->shown, std::optional(expected));
    QCOMPARE(f.presenter.url(), std::optional(notes));
    QFile page(expected.path);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QVERIFY(html.contains("<h1"));
    QVERIFY(html.contains("<li>one</li>"));
    // One item, whatever index the panel asks for.
    QCOMPARE(f.presenter.numberOfPreviewItems(), 1);
    QCOMPARE(f.presenter.previewItem(3), std::optional(expected));

    // A further show while visible only reloads.
    f.presenter.show(f.file(QStringLiteral("other.txt"), "x"));
    QCOMPARE(f.panel->fronts, 1);
    // The first show reloaded once and this one reloads once more, while fronts stays 1 because
    // the panel was already visible.
    QCOMPARE(f.panel->reloads, 2);
}

// Anything the converter must not read is previewed as the file itself, and nothing
// is written.
void TestQuickLookPresenter::otherFilesAreShownAsTheyAre_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("fifo");
    QTest::newRow("plain text") << "notes.txt" << QByteArray("# not markdown") << false;
    // Content that is not valid UTF-8 is not converted, even under a .md name.
    QTest::newRow("not UTF-8") << "latin.md" << QByteArray("caf\xe9\n") << false;
    QTest::newRow("FIFO named README.md") << "README.md" << QByteArray() << true;
    // The trailing slash marks the folder row; it is chopped off before the folder is made.
    QTest::newRow("folder named docs.md") << "docs.md/" << QByteArray() << false;
}

void TestQuickLookPresenter::otherFilesAreShownAsTheyAre()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, fifo);
    Fixture f;
    QString path;
    if (fifo) {
        path = f.tree.path(QStringLiteral("files/") + name);
        // mkfifo makes no parent folders, and no file has created files/ yet.
        QDir().mkpath(QFileInfo(path).path());
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (name.endsWith(u'/')) {
        name.chop(1);
        path = f.tree.folder(QStringLiteral("files/") + name);
    } else {
        path = f.file(name, content);
    }
    f.presenter.show(path);

    QCOMPARE(f.panel->shown, std::optional(PreviewItem{path, name, false}));
    QVERIFY(!f.presenter.markdownItem());
    QVERIFY(f.presenter.writtenPages().isEmpty());
    // Hidden entries are listed too, so no dot-named leftover can slip by.
    QVERIFY(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestQuickLookPresenter::sameBaseNameSharesOnePage()
{
    Fixture f;
    f.presenter.show(f.file(QStringLiteral("notes.md"), "first"));
    f.presenter.show(f.file(QStringLiteral("notes.markdown"), "second"));
    // Both names share the base name "notes", so the second render overwrites notes.html and no
    // second page appears.
    QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("notes.html")});
    QFile page(f.page(QStringLiteral("notes.html")));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QByteArray html = page.readAll();
    QVERIFY(html.contains("second"));
    QVERIFY(!html.contains("first"));
    QCOMPARE(f.presenter.markdownItem()->previewItemTitle(), QStringLiteral("notes.markdown"));
}

void TestQuickLookPresenter::pagesStayUntilTheNextClose()
{
    Fixture f;
    // A page another run of the program left behind is not this run's to delete.
    f.tree.file(QStringLiteral("private/VelmoraMarkdownPreview/older.html"), "kept");
    f.presenter.show(f.file(QStringLiteral("a.md"), "a"));
    f.presenter.show(f.file(QStringLiteral("b.md"), "b"));
    // The panel's own controls hide it without closing the preview.
    f.panel->orderOut();
    QVERIFY(QFile::exists(f.page(QStringLiteral("a.html"))));
    QVERIFY(QFile::exists(f.page(QStringLiteral("b.html"))));

    // Only pages this presenter wrote are deleted; older.html stays, and so does the folder
    // holding it.
    f.presenter.close();
    QVERIFY(!f.panel->visible);
    QVERIFY(!f.presenter.url());
    QVERIFY(!f.presenter.markdownItem());
    QCOMPARE(f.presenter.numberOfPreviewItems(), 0);
    QCOMPARE(QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("older.html")});

    // Once only this run's pages were there, the folder goes too.
    QVERIFY(QFile::remove(f.page(QStringLiteral("older.html"))));
    f.presenter.show(f.file(QStringLiteral("c.md"), "c"));
    f.presenter.close();
    QVERIFY(!QFileInfo::exists(f.folder.path()));
}

void TestQuickLookPresenter::closeBeforeAnyPanelChangesNothing()
{
    Fixture f;
    // With no panel ever made, close() does nothing: the URL, the Markdown item and its page all
    // remain.
    f.panelAvailable = false;
    const QString notes = f.file(QStringLiteral("notes.md"), "# x");
    f.presenter.show(notes);
    QVERIFY(f.presenter.markdownItem());
    f.presenter.close();
    QCOMPARE(f.presenter.url(), std::optional(notes));
    QVERIFY(f.presenter.markdownItem());
    QVERIFY(QFile::exists(f.page(QStringLiteral("notes.html"))));
}

void TestQuickLookPresenter::withoutAPanelShowOnlyRecordsTheUrl()
{
    Fixture f;
    f.panelAvailable = false;
    const QString text = f.file(QStringLiteral("a.txt"), "a");
    f.presenter.show(text);
    QCOMPARE(f.presenter.url(), std::optional(text));
    QVERIFY(!f.presenter.isPanelVisible());
    QVERIFY(!f.panel);
}

void TestQuickLookPresenter::anEarlierRenderThatFinishesLateIsNotShown()
{
    Fixture f;
    // Queued, the slow.md render waits, and the next show displays the plain file at once.
    f.queued = true;
    f.presenter.show(f.file(QStringLiteral("slow.md"), "# slow"));
    const QString text = f.file(QStringLiteral("next.txt"), "next");
    f.presenter.show(text);
    QCOMPARE(f.panel->shown, std::optional(PreviewItem{text, QStringLiteral("next.txt"), false}));

    // The stale render must change neither the shown item nor markdownItem.
    f.queue.finishAll();
    QVERIFY(!f.presenter.markdownItem());
    QCOMPARE(f.panel->shown, std::optional(PreviewItem{text, QStringLiteral("next.txt"), false}));
    // Its page was written all the same, and goes with the next close.
    QVERIFY(QFile::exists(f.page(QStringLiteral("slow.html"))));
    f.presenter.close();
    QVERIFY(!QFile::exists(f.page(QStringLiteral("slow.html"))));
}

void TestQuickLookPresenter::followMovesOnlyTheAskingBrowsersPreview()
{
    Fixture f;
    QObject asking;
    QObject other;
    const QString a = f.file(QStringLiteral("a.txt"), "a");
    const QString b = f.file(QStringLiteral("b.txt"), "b");
    const QString c = f.file(QStringLiteral("c.txt"), "c");
    // The second argument names the browser that asked. follow() acts only for that browser and
    // only while the panel is visible.
    f.presenter.show(a, &asking);
    f.presenter.follow(b, &other);
    QCOMPARE(f.presenter.url(), std::optional(a));
    f.presenter.follow(b, &asking);
    QCOMPARE(f.presenter.url(), std::optional(b));
    // A hidden preview stays hidden.
    f.panel->orderOut();
    f.presenter.follow(c, &asking);
    QCOMPARE(f.presenter.url(), std::optional(b));
    QVERIFY(!f.panel->visible);
}

void TestQuickLookPresenter::pageFolderIsPrivate()
{
    Fixture f;
    // A folder others could enter is made private before a page goes into it.
    QVERIFY(QDir().mkpath(f.folder.path()));
    // Loosening the folder to 0755 first proves the presenter tightens an existing folder to 0700,
    // not just new ones; the page itself must be 0600.
    QVERIFY(::chmod(QFile::encodeName(f.folder.path()).constData(), 0755) == 0);
    f.presenter.show(f.file(QStringLiteral("notes.md"), "# x"));
    QCOMPARE(modeOf(f.folder.path()), 0700);
    QCOMPARE(modeOf(f.page(QStringLiteral("notes.html"))), 0600);
}

void TestQuickLookPresenter::aFolderThatIsALinkIsRefused()
{
    Fixture f;
    const QString elsewhere = f.tree.folder(QStringLiteral("elsewhere"));
    // With the page folder replaced by a link, no page is rendered and the file is shown as
    // itself; the empty target proves nothing was written through the link.
    f.tree.symlink(QStringLiteral("private/VelmoraMarkdownPreview"), elsewhere);
    const QString notes = f.file(QStringLiteral("notes.md"), "# x");
    f.presenter.show(notes);
    QVERIFY(!f.presenter.markdownItem());
    QCOMPARE(f.panel->shown, std::optional(PreviewItem{notes, QStringLiteral("notes.md"), false}));
    QVERIFY(QDir(elsewhere).isEmpty());
}

void TestQuickLookPresenter::aLongDocumentShowsItsStartThenItsWholePage()
{
    Fixture f;
    f.queued = true;
    const QByteArray text = longMarkdown();
    f.presenter.show(f.file(QStringLiteral("long.md"), text));
    // Job 0 is the first stage, and it writes a complete but shortened page from the document's
    // start.
    finishJob(f.queue, 0);
    const QString page = f.page(QStringLiteral("long.html"));
    QCOMPARE(f.panel->shown, std::optional(PreviewItem{page, QStringLiteral("long.md"), true}));
    const QByteArray whole = Core::MarkdownToHTML::pageUtf8(QStringLiteral("long.md"), text);
    const QByteArray start = contentOf(page);
    QVERIFY(start.size() < whole.size() / 2);
    QVERIFY(start.endsWith("</html>"));
    // As much of it as the window reads is the whole page's.
    QVERIFY(start.size() > previewPageBytes);
    // The first previewPageBytes+1 bytes match the whole page's, so anything read up to that limit
    // is the same as in the final page.
    QCOMPARE(start.first(previewPageBytes + 1), whole.first(previewPageBytes + 1));

    // The remaining job writes the whole page over the partial one, and the page is recorded only
    // once in writtenPages.
    f.queue.finishAll();
    QCOMPARE(contentOf(page), whole);
    QCOMPARE(f.presenter.writtenPages(), QSet<QString>{page});
}

// Two Markdown files with one base name share a page: whatever order the work of two
// previews ends in, the page is the newer one's.
void TestQuickLookPresenter::lateWorkNeverReplacesANewerPage()
{
    Fixture f;
    f.queued = true;
    const QString page = f.page(QStringLiteral("notes.html"));
    f.presenter.show(f.file(QStringLiteral("notes.md"), "first"));
    f.presenter.show(f.file(QStringLiteral("notes.markdown"), "second"));
    // The newer show's job finishes first and the older one's last, yet the page keeps the newer
    // content and title.
    finishJob(f.queue, 1);
    finishJob(f.queue, 0);
    QVERIFY(contentOf(page).contains("second"));
    QCOMPARE(f.panel->shown->title, QStringLiteral("notes.markdown"));

    // The rest of a long document is not written once another file is shown.
    f.presenter.show(f.file(QStringLiteral("notes.mdown"), longMarkdown()));
    // Finishing the first stage of the long notes.mdown leaves one follow-up job for the rest.
    // After notes.mkd is shown, that leftover job, finished last as job 0, must not overwrite
    // "third".
    finishJob(f.queue, 0);
    QCOMPARE(f.queue.jobs.size(), 1);
    f.presenter.show(f.file(QStringLiteral("notes.mkd"), "third"));
    finishJob(f.queue, 1);
    finishJob(f.queue, 0);
    QVERIFY(contentOf(page).contains("third"));
}

void TestQuickLookPresenter::workAfterACloseLeavesNoPage()
{
    Fixture f;
    f.queued = true;
    // The close comes while jobs are still pending. Once they finish, the folder is gone or empty,
    // so no late work leaves a page behind.
    f.presenter.show(f.file(QStringLiteral("long.md"), longMarkdown()));
    finishJob(f.queue, 0);
    f.presenter.show(f.file(QStringLiteral("short.md"), "short"));
    f.presenter.close();
    f.queue.finishAll();
    QVERIFY(!QFileInfo::exists(f.folder.path()) ||
            QDir(f.folder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

VEL_TEST_MAIN_CORE(TestQuickLookPresenter)
#include "test_quick_look_presenter.moc"
