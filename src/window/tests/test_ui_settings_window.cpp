#include "../src/ui/appearance_tab.h"
#include "../src/ui/notifications_tab.h"
#include "../src/ui/settings_form.h"
#include "../src/ui/settings_window.h"
#include "../src/ui/shown_text.h"

#include "core/locale_settings.h"
#include "core/notification_center.h"
#include "core/notification_names.h"
#include "core/translation_tables.h"
#include "platform/fake_desktop_notifications.h"
#include "platform/fake_sound.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Window;
using namespace Qt::StringLiterals;

class TestUiSettingsWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opensOnGeneralAndBindsAtOnce();
    void inputTabFollowsTheTerminalWhileOpen();
    void languageChangeRelabelsTheTabs();
    void notificationsPreviewSoundsAndAskPermission();
    void appearanceChoicesAndPreview();
    void helpTextFollowsAThemeChangedWhileOpen();
    void languagesAreRelabelledOnceTheTablesAreRead();
    void everyLanguageNameIsDrawn();
    void heightFollowsTheTabAndShowsEveryTextWhole();
    void escapeCloses();
    void terminalPreviewIsNotMirrored();

private:
    QTabWidget *tabs() const { return m_window->findChild<QTabWidget *>(); }
    Ui::SettingsForm *form(int tab) const
    {
        return qobject_cast<Ui::SettingsForm *>(m_window->page(tab));
    }

    Core::UserDefaults &defaults() const { return *m_root->defaults; }
    Platform::FakeSound &fakeSound() const
    {
        return static_cast<Platform::FakeSound &>(m_root->services.sound);
    }

    std::unique_ptr<TestSupport::AppServicesFixture> m_root;
    std::unique_ptr<Core::LocaleSettings> m_locale;
    Platform::FakeDesktopNotifications m_notifications;
    std::unique_ptr<Ui::SettingsWindow> m_window;
};

void TestUiSettingsWindow::init()
{
    m_root = std::make_unique<TestSupport::AppServicesFixture>();
    m_locale = std::make_unique<Core::LocaleSettings>(defaults());
    m_locale->apply(Core::AppLanguage::En);
    AppServices services = m_root->services;
    services.locale = m_locale.get();
    services.notifications = &m_notifications;
    m_window = std::make_unique<Ui::SettingsWindow>(services);
    // As the application does: every window re-translates itself on this event.
    connect(m_locale.get(), &Core::LocaleSettings::applied, m_window.get(), [this] {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(m_window.get(), &change);
    });
    m_window->show();
}

void TestUiSettingsWindow::cleanup()
{
    m_window.reset();
    m_locale->apply(Core::AppLanguage::En);
    m_locale.reset();
    m_root.reset();
}

void TestUiSettingsWindow::opensOnGeneralAndBindsAtOnce()
{
    QCOMPARE(tabs()->currentIndex(), 0);
    QCOMPARE(tabs()->tabText(0), QStringLiteral("General"));
    QCOMPARE(tabs()->tabText(1), QStringLiteral("Appearance"));
    QCOMPARE(tabs()->tabText(2), QStringLiteral("Input"));
    QCOMPARE(tabs()->tabText(3), QStringLiteral("Notifications"));
    // Row 4 of General is "Show Hidden Files".
    auto *hidden = qobject_cast<QCheckBox *>(form(0)->control(4));
    QVERIFY(hidden);
    QCOMPARE(hidden->text(), QStringLiteral("Show Hidden Files"));
    QVERIFY(!hidden->isChecked());
    hidden->click();
    QCOMPARE(defaults().value(QStringLiteral("showHiddenFiles")), QVariant(true));
    // A change made elsewhere (the View menu) shows at once.
    defaults().setValue(QStringLiteral("showHiddenFiles"), false);
    QVERIFY(!hidden->isChecked());
    // The recent-items count dims when both lists are off, and keeps its value.
    auto *limit = qobject_cast<QComboBox *>(form(0)->control(10));
    QVERIFY(limit && limit->isEnabled());
    QCOMPARE(limit->currentText(), QStringLiteral("10 items"));
    defaults().setValue(QStringLiteral("showRecentFiles"), false);
    defaults().setValue(QStringLiteral("showRecentDirectories"), false);
    QVERIFY(!limit->isEnabled());
    QCOMPARE(limit->currentText(), QStringLiteral("10 items"));
}

void TestUiSettingsWindow::inputTabFollowsTheTerminalWhileOpen()
{
    tabs()->setCurrentIndex(2);
    Ui::SettingsForm *input = form(2);
    auto *sendKey = qobject_cast<QComboBox *>(input->control(0));
    auto *hint = qobject_cast<QLabel *>(input->control(7));
    QVERIFY(sendKey && hint);
    QVERIFY(!sendKey->isEnabled());
    QVERIFY(hint->isVisible());
    defaults().setValue(QStringLiteral("terminalEnabled"), true);
    QVERIFY(sendKey->isEnabled());
    QVERIFY(!hint->isVisible());
    sendKey->setCurrentIndex(1);
    Q_EMIT sendKey->activated(1);
    QCOMPARE(defaults().value(QStringLiteral("terminalSendKey")),
             QVariant(QStringLiteral("shiftEnterSends")));
}

void TestUiSettingsWindow::languageChangeRelabelsTheTabs()
{
    auto *language = qobject_cast<QComboBox *>(form(0)->control(0));
    QVERIFY(language);
    const int japanese = language->findData(QStringLiteral("ja"));
    QVERIFY(japanese > 0);
    language->setCurrentIndex(japanese);
    Q_EMIT language->activated(japanese);
    VEL_TRY_COMPARE(tabs()->tabText(0), QStringLiteral("一般"));
    QCOMPARE(tabs()->tabText(2), QStringLiteral("入力"));
    QCOMPARE(qobject_cast<QCheckBox *>(form(0)->control(4))->text(),
             QStringLiteral("隠しファイルを表示"));
    QCOMPARE(language->currentIndex(), japanese);
}

void TestUiSettingsWindow::notificationsPreviewSoundsAndAskPermission()
{
    tabs()->setCurrentIndex(3);
    auto *tab = qobject_cast<Ui::NotificationsTab *>(m_window->page(3));
    QVERIFY(tab);
    // Nobody has asked the desktop yet: the warning and its button show.
    auto *open = tab->findChild<QPushButton *>();
    QVERIFY(open && open->isVisible());
    defaults().setValue(QStringLiteral("terminalEnabled"), true);
    auto *notify = qobject_cast<QCheckBox *>(tab->form()->control(0));
    QVERIFY(notify->isChecked());
    notify->click(); // off: nothing asked
    QCOMPARE(m_notifications.requestCount(), 0);
    notify->click(); // on again: permission asked once
    QCOMPARE(m_notifications.requestCount(), 1);
    VEL_TRY_VERIFY(!open->isVisible());
    // Each sound plays once as it is chosen: None nothing, Default the alert sound.
    auto *sound = qobject_cast<QComboBox *>(tab->form()->control(4));
    const auto choose = [sound](const QString &value) {
        const int index = sound->findData(value);
        QVERIFY(index >= 0);
        sound->setCurrentIndex(index);
        Q_EMIT sound->activated(index);
    };
    // With nothing stored, the confirmation sound is "Default"; the finished sound shows
    // the sound that plays.
    auto *finished = qobject_cast<QComboBox *>(tab->form()->control(5));
    QVERIFY(finished && finished->currentIndex() >= 0);
    QCOMPARE(sound->currentData(), QVariant(QStringLiteral("default")));
    QCOMPARE(sound->currentText(), QStringLiteral("Default"));
    choose(QStringLiteral("none"));
    QCOMPARE(fakeSound().count(), 0);
    QVERIFY(fakeSound().played().isEmpty());
    choose(QStringLiteral("default"));
    QCOMPARE(fakeSound().count(), 1);
    QCOMPARE(defaults().value(QStringLiteral("terminalNotifySound")),
             QVariant(QStringLiteral("default")));
}

void TestUiSettingsWindow::appearanceChoicesAndPreview()
{
    QCOMPARE(Ui::lineSpacingLabel(1.0), QStringLiteral("Standard (tight)"));
    QCOMPARE(Ui::lineSpacingLabel(1.75), QStringLiteral("1.8×"));
    QCOMPARE(Ui::lineSpacingLabel(2.0), QStringLiteral("2×"));
    QCOMPARE(Ui::lineSpacingLabel(1.1), QStringLiteral("1.1×"));
    tabs()->setCurrentIndex(1);
    auto *tab = qobject_cast<Ui::AppearanceTab *>(m_window->page(1));
    QVERIFY(tab);
    Ui::SettingsForm *terminal = tab->terminalForm();
    const auto choose = [](QWidget *control, const QVariant &value) {
        auto *combo = qobject_cast<QComboBox *>(control);
        QVERIFY(combo);
        const int index = combo->findData(value);
        QVERIFY2(index >= 0, qPrintable(value.toString()));
        combo->setCurrentIndex(index);
        Q_EMIT combo->activated(index);
    };
    // Rows: colour theme, divider, font, size, spacing, scheme (no theme object here, so
    // the font comes first).
    choose(terminal->control(1), 24.0);
    choose(terminal->control(2), 2.0);
    QCOMPARE(defaults().value(QStringLiteral("terminalFontSize")).toDouble(), 24.0);
    QCOMPARE(qobject_cast<QComboBox *>(terminal->control(2))->currentText(), QStringLiteral("2×"));
    QCOMPARE(tab->preview()->lineHeight(), 64.8);
    choose(terminal->control(3), QStringLiteral("__system__"));
    QCOMPARE(tab->preview()->background(), tab->preview()->palette().color(QPalette::Base));
    // The cursor toggle announces each change once.
    int announced = 0;
    const int observer = m_root->center.observe(Core::Names::tessalineTerminalCursorChanged, this,
                                                [&](const auto &...) { ++announced; });
    // The terminal is always drawn on the processor: no switch offers the graphics card.
    for (const QCheckBox *box : tab->findChildren<QCheckBox *>())
        QVERIFY2(!box->text().contains(QStringLiteral("GPU")), qPrintable(box->text()));
    auto *blink = qobject_cast<QCheckBox *>(tab->optionsForm()->control(2));
    QVERIFY(blink);
    QCOMPARE(blink->text(), QStringLiteral("Blink the terminal cursor"));
    blink->click();
    blink->click();
    m_root->center.removeObserver(observer);
    QCOMPARE(announced, 2);
}

void TestUiSettingsWindow::helpTextFollowsAThemeChangedWhileOpen()
{
    // Row 1 of General is a help text; a dark theme chosen in the Appearance tab must not
    // leave it in the light theme's colour.
    auto *help = qobject_cast<QLabel *>(form(0)->control(1));
    QVERIFY(help);
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    const QColor secondary(0x9a, 0xa0, 0xb4);
    dark.setColor(QPalette::PlaceholderText, secondary);
    dark.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(dark);
    const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
    const auto shown = [help] { return help->palette().color(help->foregroundRole()); };
    VEL_TRY_COMPARE(shown(), secondary);
}

void TestUiSettingsWindow::languagesAreRelabelledOnceTheTablesAreRead()
{
    // One translated text of several hundred: under one percent.
    QTemporaryDir tables;
    QFile german(tables.filePath(QStringLiteral("de.json")));
    QVERIFY(german.open(QIODevice::WriteOnly));
    german.write(R"({"Settings": "Einstellungen"})");
    german.close();
    Core::setTranslationFolders({tables.path()});
    const auto restore = qScopeGuard([] { Core::setTranslationFolders({}); });
    AppServices services = m_root->services;
    services.locale = m_locale.get();
    m_window = std::make_unique<Ui::SettingsWindow>(services);
    auto *language = qobject_cast<QComboBox *>(form(0)->control(0));
    QVERIFY(language);
    const int index = language->findData(QStringLiteral("de"));
    QVERIFY(index > 0);
    VEL_TRY_COMPARE(language->itemText(index),
                    Core::displayName(Core::AppLanguage::De) + QStringLiteral(" (0%)"));
}

// A name in a script that no installed font covers (Thai, Hindi on a desktop without
// their fonts) showed as a row of boxes.
void TestUiSettingsWindow::everyLanguageNameIsDrawn()
{
    QVERIFY(Ui::fontsDrawWhole(QStringLiteral("English"), QFont()));
    QVERIFY(!Ui::fontsDrawWhole(QStringLiteral("a\U0010FFFD"), QFont()));
    // Qt lays out a script no font covers with some other font, which draws boxes.
    if (QFontDatabase::families(QFontDatabase::Devanagari).isEmpty())
        QVERIFY(!Ui::fontsDrawWhole(u"हिन्दी"_s, QFont()));
    for (Core::AppLanguage interface : {Core::AppLanguage::En, Core::AppLanguage::Ja}) {
        m_locale->apply(interface);
        auto *language = qobject_cast<QComboBox *>(form(0)->control(0));
        QVERIFY(language);
        QCOMPARE(language->count(), int(Core::allAppLanguages().size()));
        for (int i = 0; i < language->count(); ++i)
            QVERIFY2(Ui::fontsDrawWhole(language->itemText(i), language->font()),
                     qPrintable(language->itemData(i).toString()));
    }
}

// Help texts wrap onto as many lines as they need, so the window's height is that of
// the chosen tab's content: in German the Appearance tab's last paragraph ran to three
// lines and showed two. A shorter tab chosen again gives the height back.
void TestUiSettingsWindow::heightFollowsTheTabAndShowsEveryTextWhole()
{
    m_locale->apply(Core::AppLanguage::De);
    const auto settle = [this] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        return m_window->height();
    };
    const int general = settle();
    for (int tab : {1, 2, 3, 0}) {
        tabs()->setCurrentIndex(tab);
        settle();
        for (const QLabel *label : m_window->page(tab)->findChildren<QLabel *>()) {
            if (!label->isVisible() || !label->wordWrap() || label->text().isEmpty())
                continue;
            const QString where = QStringLiteral("tab %1: %2").arg(tab).arg(label->text());
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(where));
            QVERIFY2(label->geometry().bottom() < label->parentWidget()->height(),
                     qPrintable(where));
        }
    }
    QCOMPARE(m_window->height(), general);
}

// Escape closes the window, as in every settings dialog of the desktop.
void TestUiSettingsWindow::escapeCloses()
{
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), TestSupport::hangGuardMs));
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QVERIFY(!m_window->isVisible());
}

// The terminal draws left to right in every language, and its preview with it: in a
// mirrored window the prompt still starts at the left.
void TestUiSettingsWindow::terminalPreviewIsNotMirrored()
{
    // As the application does for Arabic and Hebrew.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
    tabs()->setCurrentIndex(1);
    auto *tab = qobject_cast<Ui::AppearanceTab *>(m_window->page(1));
    QVERIFY(tab);
    const QImage drawn = tab->preview()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = drawn.pixel(drawn.width() / 2, drawn.height() - 6);
    int left = drawn.width();
    for (int y = 8; y < drawn.height() - 8; ++y)
        for (int x = 8; x < drawn.width() - 8; ++x)
            if (drawn.pixel(x, y) != background)
                left = std::min(left, x);
    QVERIFY2(left < 20, qPrintable(QString::number(left)));
}

VEL_TEST_MAIN(TestUiSettingsWindow)
#include "test_ui_settings_window.moc"
