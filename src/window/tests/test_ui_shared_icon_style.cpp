#include "../src/ui/shared_icon_style.h"

#include "testsupport/test_main.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QImage pictureOf(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

} // namespace

class TestUiSharedIconStyle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each icon is made once and then shared, and it is the icon the style it wraps
    // draws; an icon that points the other way in a right-to-left layout is kept apart.
    void sharesEachIconPerDirection()
    {
        Window::Ui::SharedIconStyle shared(QStringLiteral("Fusion"));
        const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        QStyleOption leftToRight;
        leftToRight.direction = Qt::LeftToRight;
        QStyleOption rightToLeft;
        rightToLeft.direction = Qt::RightToLeft;

        const QIcon folder = shared.standardIcon(QStyle::SP_DirIcon);
        QCOMPARE(shared.standardIcon(QStyle::SP_DirIcon).cacheKey(), folder.cacheKey());
        QCOMPARE(pictureOf(folder), pictureOf(plain->standardIcon(QStyle::SP_DirIcon)));

        const QIcon back = shared.standardIcon(QStyle::SP_ArrowBack, &leftToRight);
        const QIcon backRtl = shared.standardIcon(QStyle::SP_ArrowBack, &rightToLeft);
        QCOMPARE(pictureOf(back),
                 pictureOf(plain->standardIcon(QStyle::SP_ArrowBack, &leftToRight)));
        QCOMPARE(pictureOf(backRtl),
                 pictureOf(plain->standardIcon(QStyle::SP_ArrowBack, &rightToLeft)));
        QVERIFY(pictureOf(back) != pictureOf(backRtl));
    }

    // The folder, file, drive and toolbar extension icons put together from pictures decoded on a
    // worker are the wrapped style's own: the same sizes, and the same pixels at every size asked,
    // in each mode, state and direction.
    void bundledIconsMatchTheWrappedStyle_data()
    {
        QTest::addColumn<QStyle::StandardPixmap>("icon");
        QTest::newRow("folder") << QStyle::SP_DirIcon;
        QTest::newRow("home folder") << QStyle::SP_DirHomeIcon;
        QTest::newRow("file") << QStyle::SP_FileIcon;
        QTest::newRow("drive") << QStyle::SP_DriveHDIcon;
        QTest::newRow("toolbar extension, one a direction")
            << QStyle::SP_ToolBarHorizontalExtensionButton;
        QTest::newRow("not bundled") << QStyle::SP_FileLinkIcon;
    }

    void bundledIconsMatchTheWrappedStyle()
    {
        QFETCH(QStyle::StandardPixmap, icon);
        Window::Ui::SharedIconStyle shared(QStringLiteral("Fusion"));
        const std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Fusion")));
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            QStyleOption option;
            option.direction = direction;
            const QIcon made = shared.standardIcon(icon, &option);
            const QIcon expected = plain->standardIcon(icon, &option);
            for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                QCOMPARE(made.availableSizes(QIcon::Normal, state),
                         expected.availableSizes(QIcon::Normal, state));
                for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
                    for (const int side : {8, 13, 16, 20, 32, 48, 128, 256}) {
                        const QSize size(side, side);
                        const QImage picture = made.pixmap(size, mode, state).toImage();
                        const QImage expectedPicture = expected.pixmap(size, mode, state).toImage();
                        QCOMPARE(picture.format(), expectedPicture.format());
                        QCOMPARE(picture, expectedPicture);
                    }
                }
            }
        }
    }

    // An icon theme chosen later (the style is polished again) gives the theme's folder
    // rather than the bundled one.
    void followsAnIconThemeChosenLater()
    {
        QTemporaryDir themes;
        QVERIFY(QDir(themes.path()).mkpath(QStringLiteral("plain/16x16/places")));
        QFile index(themes.filePath(QStringLiteral("plain/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=plain\nDirectories=16x16/places\n\n"
                    "[16x16/places]\nSize=16\nType=Fixed\n");
        index.close();
        QImage red(16, 16, QImage::Format_ARGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(themes.filePath(QStringLiteral("plain/16x16/places/folder.png"))));

        Window::Ui::SharedIconStyle shared(QStringLiteral("Fusion"));
        QVERIFY(shared.standardIcon(QStyle::SP_DirIcon).name().isEmpty());
        const QStringList searchPaths = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths({themes.path()});
        QIcon::setThemeName(QStringLiteral("plain"));
        shared.polish(qApp);
        // A theme's icon reads the theme anew when drawn, so it is looked at before the
        // theme is put back.
        const QIcon themed = shared.standardIcon(QStyle::SP_DirIcon);
        const QString name = themed.name();
        const QColor middle = themed.pixmap(QSize(16, 16)).toImage().pixelColor(8, 8);
        QIcon::setThemeName(QString());
        QIcon::setThemeSearchPaths(searchPaths);
        QCOMPARE(name, QStringLiteral("folder"));
        QCOMPARE(middle, QColor(Qt::red));
    }
};

VEL_TEST_MAIN(TestUiSharedIconStyle)

#include "test_ui_shared_icon_style.moc"
