// The Get Info panel's facts, its folder size, and changing the default application.

#include "../src/info_panel_model.h"
#include "browser_fixture.h"
#include "core/byte_count.h"
#include "platform/fake_applications.h"

#include "testsupport/test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace BrowserTest;
using namespace Qt::StringLiterals;
using Browser::InfoPanelModel;
using Browser::InfoRow;
using Platform::DesktopApplication;

namespace {

const DesktopApplication alpha{u"alpha.desktop"_s, u"Alpha"_s, {}};
const DesktopApplication beta{u"beta.desktop"_s, u"beta"_s, {}};

struct Panel
{
    Queue queue;
    Platform::FakeApplications apps;
    std::pair<qint64, qint64> folderSum{3, 2500};
    int sums = 0;

    InfoPanelModel::Services services()
    {
        InfoPanelModel::Services s;
        s.applications = &apps;
        s.runInBackground = [this](QObject *context, std::function<void()> work,
                                   std::function<void()> done) {
            queue.jobs.append({context, std::move(work), std::move(done)});
        };
        s.measureFolder = [this](const QString &, std::stop_token) {
            ++sums;
            return folderSum;
        };
        return s;
    }
};

QString valueOf(const QList<InfoRow> &rows, const QString &label)
{
    for (const InfoRow &row : rows)
        if (row.label == label)
            return row.value;
    return u"(none)"_s;
}

} // namespace

class TestInfoPanelModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A file without kind or dates shows "--"; its size goes through the one formatter.
    void fileFactsFallBackToDashes()
    {
        Panel p;
        InfoPanelModel model(item(u"/a/f.txt"_s, false, 1500), p.services());
        model.load();
        QCOMPARE(model.kindText(), u"--"_s);
        const QList<InfoRow> facts = model.facts();
        QCOMPARE(valueOf(facts, u"Size"_s), Core::formatByteCount(1500));
        QCOMPARE(valueOf(facts, u"Where"_s), u"/a"_s);
        QCOMPARE(valueOf(facts, u"Date Created"_s), u"--"_s);
        QCOMPARE(valueOf(facts, u"Resolution"_s), u"(none)"_s);
        QVERIFY(model.showsOpenWith());
    }

    // A folder reads "Calculating…" until summed, then the size and the count; a panel
    // closed before the sum is done writes nothing.
    void folderSizeArrivesOrNever()
    {
        Panel p;
        {
            InfoPanelModel model(item(u"/a/sub"_s, true), p.services());
            model.load();
            QVERIFY(!model.showsOpenWith());
            QCOMPARE(valueOf(model.facts(), u"Size"_s), u"Calculating…"_s);
            p.queue.finishAll();
            QCOMPARE(valueOf(model.facts(), u"Size"_s),
                     Core::formatByteCount(2500) + u" (3 items)"_s);
        }
        auto model = std::make_unique<InfoPanelModel>(item(u"/a/sub"_s, true), p.services());
        model->load();
        p.queue.work(0);
        model.reset();
        p.queue.finishAll(); // the done step of a gone panel does not run
        QCOMPARE(p.sums, 2);
    }

    // The sum counts every entry below (hidden ones, the insides of folders, links and
    // FIFOs) and adds the space that regular files take on disk, never following a link:
    // a sparse file of 100 MB adds only the blocks it holds.
    void folderSumOnDiskFollowsNoLink()
    {
        QTemporaryDir root;
        const QString base = root.path();
        QVERIFY(QDir().mkpath(base + u"/f/inner"_s));
        const auto write = [](const QString &path, qsizetype bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(bytes, 'x'));
        };
        write(base + u"/f/a"_s, 100);
        write(base + u"/f/.hidden"_s, 20);
        write(base + u"/f/inner/b"_s, 3);
        QFile sparse(base + u"/f/sparse"_s);
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(100 << 20));
        sparse.close();
        QTemporaryDir elsewhere;
        write(elsewhere.path() + u"/big"_s, 5000);
        QVERIFY(QFile::link(elsewhere.path(), base + u"/f/link"_s));
        QCOMPARE(::mkfifo(QFile::encodeName(base + u"/f/pipe"_s).constData(), 0600), 0);
        qint64 blocks = 0;
        for (const char16_t *name : {u"/f/a", u"/f/.hidden", u"/f/inner/b", u"/f/sparse"}) {
            struct stat status
            {
            };
            QCOMPARE(
                ::stat(QFile::encodeName(base + QString::fromUtf16(name)).constData(), &status), 0);
            blocks += qint64(status.st_blocks) * 512;
        }
        const auto [entries, bytes] = Browser::measureFolderOnDisk(base + u"/f"_s, {});
        QCOMPARE(entries, 7);
        QCOMPARE(bytes, blocks);
        QVERIFY2(bytes < (1 << 20), qPrintable(QString::number(bytes)));
    }

    // Choosing the default does nothing; an unknown type is refused; another
    // application asks first and, once changed, becomes the checked default.
    void changingTheDefaultApplication()
    {
        Panel p;
        p.apps.types.insert(u"/a/f.txt"_s, u"text/plain"_s);
        p.apps.registered.insert(u"text/plain"_s, {beta, alpha});
        p.apps.defaults.insert(u"text/plain"_s, beta);
        InfoPanelModel model(item(u"/a/f.txt"_s), p.services());
        model.load();
        QCOMPARE(model.candidateApps(), (QList<DesktopApplication>{alpha, beta}));
        QVERIFY(model.isDefaultApp(beta.id));
        QCOMPARE(model.askToChangeDefault(beta).step, InfoPanelModel::DefaultChange::Step::Nothing);
        const auto change = model.askToChangeDefault(alpha);
        QCOMPARE(change.step, InfoPanelModel::DefaultChange::Step::Confirm);
        QCOMPARE(change.message, u"Change the default app?"_s);
        QVERIFY(change.informativeText.endsWith(u"will open with “Alpha”."_s));
        QVERIFY(model.typeNote()->startsWith(u"Changing this opens every "_s));

        p.apps.refuseDefaultChange = u"read-only"_s;
        QVERIFY(!model.changeDefault(alpha));
        QVERIFY(model.isDefaultApp(beta.id));
        p.apps.refuseDefaultChange.reset();
        QVERIFY(model.changeDefault(alpha));
        QVERIFY(model.isDefaultApp(alpha.id));
        QCOMPARE(p.apps.defaults.value(u"text/plain"_s), alpha);

        InfoPanelModel unknown(item(u"/a/mystery"_s), p.services());
        unknown.load();
        QVERIFY(!unknown.typeNote());
        QVERIFY(!unknown.defaultApp());
        QCOMPARE(unknown.askToChangeDefault(alpha).step,
                 InfoPanelModel::DefaultChange::Step::Refuse);
    }
};

VEL_TEST_MAIN_CORE(TestInfoPanelModel)
#include "test_info_panel_model.moc"
