// Where the program finds its loaded modules and helper programs, installed and built.

#include "core/loaded_module.h"

#include "testsupport/test_main.h"

using namespace Qt::StringLiterals;

// Checks Core::programPartPath, which builds a named part's path from the program's folder, the
// build folder and a relative library path.
class TestProgramParts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void partIsFoundFromTheProgramsPlace_data();
    void partIsFoundFromTheProgramsPlace();
};

void TestProgramParts::partIsFoundFromTheProgramsPlace_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("expected");
    const QString multiarch = u"../lib/x86_64-linux-gnu/velmora"_s;
    // An installed program joins the relative path to its folder and resolves "..": /usr/bin plus
    // ../lib/x86_64-linux-gnu/velmora gives /usr/lib/x86_64-linux-gnu/velmora.
    QTest::newRow("package in /usr")
        << u"/usr/bin"_s << multiarch << u"/usr/lib/x86_64-linux-gnu/velmora/velmora-pdf.so"_s;
    QTest::newRow("prefix in the home") << u"/home/mio/.local/bin"_s << u"../lib/velmora"_s
                                        << u"/home/mio/.local/lib/velmora/velmora-pdf.so"_s;
    // A program under the checkout but outside the build folder counts as installed.
    QTest::newRow("staged below the checkout, beside the build")
        << u"/src/velmora/stage/usr/local/bin"_s << u"../lib/velmora"_s
        << u"/src/velmora/stage/usr/local/lib/velmora/velmora-pdf.so"_s;
    // ci-old begins with the build folder's name but is not inside it, so the installed layout
    // applies.
    QTest::newRow("another build folder whose name begins with this one's")
        << u"/src/velmora/build/ci-old/src"_s << u"../lib/velmora"_s
        << u"/src/velmora/build/ci-old/lib/velmora/velmora-pdf.so"_s;
    // A program at any depth inside the build folder finds the part in the build folder itself,
    // and the relative path is ignored.
    QTest::newRow("the built program")
        << u"/src/velmora/build/ci/src"_s << multiarch << u"/src/velmora/build/ci/velmora-pdf.so"_s;
    QTest::newRow("a test in the build folder")
        << u"/src/velmora/build/ci"_s << multiarch << u"/src/velmora/build/ci/velmora-pdf.so"_s;
    // With no program folder, the build-folder path is returned, which here also equals the
    // fallback passed in.
    QTest::newRow("no application object")
        << QString() << multiarch << u"/src/velmora/build/ci/velmora-pdf.so"_s;
}

void TestProgramParts::partIsFoundFromTheProgramsPlace()
{
    QFETCH(QString, programFolder);
    QFETCH(QString, relative);
    QFETCH(QString, expected);
    const Core::ProgramPlaces places{programFolder, u"/src/velmora/build/ci/"_s, relative};
    QCOMPARE(Core::programPartPath(places, u"velmora-pdf.so"_s,
                                   u"/src/velmora/build/ci/velmora-pdf.so"_s),
             expected);
}

VEL_TEST_MAIN_CORE(TestProgramParts)
#include "test_program_parts.moc"
