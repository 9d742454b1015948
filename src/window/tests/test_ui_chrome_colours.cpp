// The tab strip's greys follow the light or dark appearance at once while no colour
// preset is chosen, and give way to the preset's colours when one is.

#include "../src/ui/tab_strip.h"

#include "core/app_theme.h"
#include "core/tab_chrome.h"
#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QPalette>

using TestSupport::WindowFixture;

namespace {

QPalette paletteOfLightness(bool dark)
{
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

// The strip's background, read beyond its last tab.
QColor stripBackground(QWidget *window)
{
    auto *strip = window->findChild<Window::Ui::TabStrip *>();
    const QImage picture = strip->grab().toImage();
    return picture.pixelColor(picture.width() - 2, picture.height() / 2);
}

} // namespace

class TestUiChromeColours : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stripFollowsTheAppearanceWithoutAPreset();
};

void TestUiChromeColours::stripFollowsTheAppearanceWithoutAPreset()
{
    WindowFixture f;
    auto window = f.makeWindow(App::BrowserTabsModel::Restore::Nothing);
    window->resize(900, 600);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), TestSupport::hangGuardMs));

    window->setPalette(paletteOfLightness(true));
    QCOMPARE(stripBackground(window.get()), Core::TabChrome::barBackground(true));
    window->setPalette(paletteOfLightness(false));
    QCOMPARE(stripBackground(window.get()), Core::TabChrome::barBackground(false));

    f.theme->setPresetID(QStringLiteral("nord"));
    const auto preset = f.theme->preset();
    QVERIFY(preset);
    VEL_TRY_COMPARE(stripBackground(window.get()), preset->base);
}

VEL_TEST_MAIN(TestUiChromeColours)
#include "test_ui_chrome_colours.moc"
