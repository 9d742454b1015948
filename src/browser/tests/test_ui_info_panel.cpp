// The Get Info sheet on screen: names shown as plain text, the open-with button naming
// the default or its absence, and the sheet closing through its field.

#include "browser/browser_widget.h"
#include "browser_fixture.h"
#include "platform/fake_applications.h"

#include "testsupport/test_main.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace BrowserTest;
using namespace Qt::StringLiterals;
using Browser::Presentation;

class TestUiInfoPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void panelShowsTheItemAndItsApplication()
    {
        Fixture f;
        Platform::FakeApplications apps;
        const Platform::DesktopApplication viewer{u"viewer.desktop"_s, u"Viewer"_s, {}};
        apps.types.insert(u"/a/<h1>x.txt"_s, u"text/plain"_s);
        apps.registered.insert(u"text/plain"_s, {viewer});
        Browser::BrowserServices services = f.services();
        services.items.applications = &apps;
        const Browser::Presenter present = Browser::Ui::informationPresenter(services);
        f.presenters.insert(Presentation::Information, present);
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->sheets().setInfoItem(item(u"/a/<h1>x.txt"_s));

        QWidget host;
        int closed = 0;
        QWidget *sheet = present(*view, &host, [&closed] { ++closed; });
        QVERIFY(sheet);
        auto *name = sheet->findChild<QLabel *>(u"infoName"_s);
        QCOMPARE(name->text(), u"<h1>x.txt"_s);
        QCOMPARE(name->textFormat(), Qt::PlainText);
        auto *openWith = sheet->findChild<QToolButton *>(u"openWith"_s);
        QCOMPARE(openWith->text(), u"No default application"_s);
        // The menu lists the application, then the other-application entry.
        QCOMPARE(openWith->menu()->actions().first()->text(), u"Viewer"_s);
        QVERIFY(!openWith->menu()->actions().first()->isChecked());

        apps.defaults.insert(u"text/plain"_s, viewer);
        QWidget *again = present(*view, &host, [] {});
        QCOMPARE(again->findChild<QToolButton *>(u"openWith"_s)->text(), u"Viewer"_s);
        QVERIFY(
            again->findChild<QToolButton *>(u"openWith"_s)->menu()->actions().first()->isChecked());

        qobject_cast<QDialog *>(sheet)->reject();
        QCOMPARE(closed, 1);
    }
};

VEL_TEST_MAIN(TestUiInfoPanel)
#include "test_ui_info_panel.moc"
