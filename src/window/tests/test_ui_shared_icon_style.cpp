#include "../src/ui/shared_icon_style.h"

#include "testsupport/test_main.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>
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
};

VEL_TEST_MAIN(TestUiSharedIconStyle)

#include "test_ui_shared_icon_style.moc"
