// The Get Info sheet on screen: names shown as plain text, the open-with button naming
// the default or its absence, the sheet closing through its field, and rows as tall as
// their wrapped text in every language.

#include "browser/browser_widget.h"
#include "browser_fixture.h"
#include "platform/fake_applications.h"

#include "testsupport/interface_language.h"
#include "testsupport/test_main.h"

#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

using namespace BrowserTest;
using namespace Qt::StringLiterals;
using Browser::Presentation;

namespace {

// The text of a shown label that wraps and is less tall than its text, if any, once the
// row of `shown` is on screen.
QString squeezedLabel(const QWidget *sheet, const QString &shown)
{
    bool found = false;
    for (const QLabel *label : sheet->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        found = found || label->text().contains(shown);
        if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
            return label->text();
    }
    return found ? QString() : QStringLiteral("(not shown yet)");
}

} // namespace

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

    // Ctrl+W closes the sheet, wherever its keyboard focus is, as it closes a window.
    void ctrlWClosesTheSheet()
    {
        Fixture f;
        const Browser::Presenter present = Browser::Ui::informationPresenter(f.services());
        f.presenters.insert(Presentation::Information, present);
        auto view = f.browser(u"/a"_s, u"/a"_s);
        view->sheets().setInfoItem(item(u"/a/x.txt"_s));
        QWidget host;
        int closed = 0;
        QWidget *sheet = present(*view, &host, [&closed] { ++closed; });
        QVERIFY(sheet);
        QWidget *focused = sheet->focusWidget() ? sheet->focusWidget() : sheet;
        QTest::keyClick(focused, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(closed, 1);
    }

    void wrappedRowsAreShownWhole_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::newRow("German") << int(Core::AppLanguage::De);
        QTest::newRow("Arabic") << int(Core::AppLanguage::Ar);
        QTest::newRow("Japanese") << int(Core::AppLanguage::Ja);
    }

    // In a right-to-left language every value stands at the right, a path or a date
    // written left to right as much as a size.
    void valuesShareOneAlignmentRightToLeft()
    {
        TestSupport::InterfaceLanguage interface(Core::AppLanguage::Ar);
        Fixture f;
        const Browser::Presenter present = Browser::Ui::informationPresenter(f.services());
        f.presenters.insert(Presentation::Information, present);
        auto view = f.browser(u"/srv/data"_s, u"/srv/data"_s);
        view->sheets().setInfoItem(item(u"/srv/data/report.txt"_s, false, 2048));
        QWidget host;
        QWidget *sheet = present(*view, &host, [] {});
        QVERIFY(sheet);
        const QList<QLabel *> values = sheet->findChildren<QLabel *>(u"infoValue"_s);
        QVERIFY(values.size() >= 2);
        for (const QLabel *value : values)
            QCOMPARE(value->alignment() & (Qt::AlignHorizontal_Mask | Qt::AlignAbsolute),
                     Qt::AlignAbsolute | Qt::AlignRight);
    }

    // A long location wraps over several lines; its row, and every other one, is as tall
    // as its text, whether the sheet opens in the language or is open when it changes.
    void wrappedRowsAreShownWhole()
    {
        QFETCH(int, chosen);
        const auto language = Core::AppLanguage(chosen);
        TestSupport::InterfaceLanguage interface(language);
        Fixture f;
        Platform::FakeApplications apps;
        const QString folder = u"/srv/Projekte/Abteilung Entwicklung/Kundenaufträge 2026/"
                               u"Quartalsberichte und Auswertungen/Entwürfe zur Durchsicht"_s;
        const QString path = folder + u"/Zusammenfassung.txt"_s;
        apps.types.insert(path, u"text/plain"_s);
        Browser::BrowserServices services = f.services();
        services.items.applications = &apps;
        const Browser::Presenter present = Browser::Ui::informationPresenter(services);
        f.presenters.insert(Presentation::Information, present);
        auto view = f.browser(folder, folder);
        view->sheets().setInfoItem(item(path));
        QWidget host;
        for (const bool changeWhileOpen : {false, true}) {
            if (changeWhileOpen)
                interface.apply(Core::AppLanguage::En);
            QWidget *sheet = present(*view, &host, [] {});
            QVERIFY(sheet);
            sheet->show();
            QVERIFY(QTest::qWaitForWindowExposed(sheet, TestSupport::hangGuardMs));
            if (changeWhileOpen)
                interface.apply(language);
            // The rows are made again for the new language and shown on a later turn.
            VEL_TRY_COMPARE(squeezedLabel(sheet, u"Projekte"_s), QString());
            sheet->close();
        }
    }
};

VEL_TEST_MAIN(TestUiInfoPanel)
#include "test_ui_info_panel.moc"
