// The interface in a table language: every text the user can see is looked up in the
// table. A pseudo table marks each English text, so a visible text that is still a
// plain English text of the program was shown without the lookup.

#include "browser/browser_presentations.h"
#include "browser/file_browser_view.h"
#include "browser/item_menu.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/translation_tables.h"
#include "window/application.h"
#include "window/ui/main_window.h"

#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>

using namespace Qt::StringLiterals;

namespace {

QJsonObject sourceTexts()
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") +
               u"/resources/localizations/_source.json"_s);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Every text marked, its placeholders kept inside the marks; a counted text in every
// form a language can ask for.
QJsonObject pseudoTable(const QJsonObject &source)
{
    QJsonObject table;
    for (auto it = source.begin(); it != source.end(); ++it) {
        const QString marked = u"⟪"_s + it.key() + u"⟫"_s;
        if (!it.value().isObject()) {
            table.insert(it.key(), marked);
            continue;
        }
        QJsonObject forms;
        for (const QString &category :
             {u"zero"_s, u"one"_s, u"two"_s, u"few"_s, u"many"_s, u"other"_s})
            forms.insert(category, marked);
        table.insert(it.key(), forms);
    }
    return table;
}

// Where a widget sits, by class and object name, for the failure message.
QString widgetPath(const QObject *object)
{
    QStringList parts;
    for (; object; object = object->parent()) {
        QString part = QString::fromLatin1(object->metaObject()->className());
        if (!object->objectName().isEmpty())
            part += u'#' + object->objectName();
        parts.prepend(part);
    }
    return parts.join(u" > "_s);
}

class TextWalk
{
public:
    explicit TextWalk(QSet<QString> keys) : m_keys(std::move(keys)) {}

    // Also finds a text filled in from a key with placeholders ("{0} items, {1} free")
    // anywhere inside a shown text.
    void findFilledTexts()
    {
        for (const QString &key : std::as_const(m_keys)) {
            QString words = key;
            words.remove(QRegularExpression(uR"(\{\d\})"_s));
            if (!key.contains(u"{0}"_s) || std::count_if(words.cbegin(), words.cend(),
                                                         [](QChar c) { return c.isLetter(); }) < 3)
                continue;
            QString pattern = QRegularExpression::escape(key);
            pattern.replace(QRegularExpression(uR"(\\\{\d\\\})"_s), u".*"_s);
            m_filled.append(QRegularExpression(pattern));
        }
    }

    void check(const QString &where, QString text)
    {
        text.remove(u'&');
        // A looked-up text of the pseudo table is marked; only the others can be English.
        const bool filled =
            !text.contains(u'⟪') && std::any_of(m_filled.cbegin(), m_filled.cend(),
                                                [&text](const QRegularExpression &template_) {
                                                    return template_.match(text).hasMatch();
                                                });
        if (m_keys.contains(text) || filled)
            m_faults.append(where + u": \""_s + text + u'"');
    }

    void walk(QWidget *widget)
    {
        const QString where = widgetPath(widget);
        if (widget->isWindow())
            check(where + u" (title)"_s, widget->windowTitle());
        check(where + u" (tooltip)"_s, widget->toolTip());
        if (auto *label = qobject_cast<QLabel *>(widget))
            check(where, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            check(where, button->text());
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            check(where + u" (placeholder)"_s, edit->placeholderText());
        if (auto *group = qobject_cast<QGroupBox *>(widget))
            check(where, group->title());
        if (auto *menu = qobject_cast<QMenu *>(widget))
            check(where, menu->title());
        if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                check(where + u" (item)"_s, combo->itemText(i));
        }
        if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                check(where + u" (tab)"_s, tabs->tabText(i));
                check(where + u" (tab tooltip)"_s, tabs->tabToolTip(i));
            }
        }
        if (auto *header = qobject_cast<QHeaderView *>(widget); header && header->model()) {
            for (int i = 0; i < header->count(); ++i)
                check(where + u" (header)"_s,
                      header->model()->headerData(i, header->orientation()).toString());
        }
        for (QAction *action : widget->actions()) {
            check(where + u" (action)"_s, action->text());
            check(where + u" (action tooltip)"_s,
                  action->toolTip() == action->text().remove(u'&') ? QString() : action->toolTip());
            if (action->menu())
                walk(action->menu());
        }
    }

    void walkEntries(const QList<Browser::ItemMenuEntry> &entries)
    {
        for (const Browser::ItemMenuEntry &entry : entries) {
            check(u"item menu"_s, entry.title);
            walkEntries(entry.children);
        }
    }

    const QStringList &faults() const { return m_faults; }

private:
    QSet<QString> m_keys;
    QList<QRegularExpression> m_filled;
    QStringList m_faults;
};

Core::FileItem fileItem(const QString &path)
{
    Core::FileItem::Fields fields;
    fields.path = path;
    fields.fileName = fields.name = path.section(u'/', -1);
    fields.size = 1;
    return Core::FileItem(fields);
}

// A running program whose German table marks every text, its window on the folder
// "work" holding "notes.txt" and "plan.txt"; English and the usual tables come back at
// the end.
struct MarkedGerman
{
    QJsonObject source = sourceTexts();
    TestSupport::WindowFixture fixture;
    QString folder;
    Window::Ui::MainWindow *window = nullptr;

    MarkedGerman()
    {
        const QString tables = fixture.tree.folder(u"tables"_s);
        fixture.tree.file(u"tables/de.json"_s, QJsonDocument(pseudoTable(source)).toJson());
        Core::setTranslationFolders({tables});
        folder = fixture.tree.folder(u"work"_s);
        fixture.tree.file(u"work/notes.txt"_s, "notes");
        fixture.tree.file(u"work/plan.txt"_s, "plan");
    }
    ~MarkedGerman()
    {
        fixture.app.reset();
        Core::LocaleSettings(*fixture.defaults, [] {
            return QStringList{};
        }).apply(Core::AppLanguage::En);
    }

    // Starts the program in a language and shows its window on the folder.
    Window::Application &start(const QString &language)
    {
        Window::Application &app = fixture.startApplication({u"velmora"_s, u"--lang"_s, language});
        window = app.windows().first();
        TestSupport::WindowFixture::tabsOf(window).showUnregisteredFolder(folder);
        window->resize(1200, 700);
        window->show();
        return app;
    }

    // The English texts as shown: without their context, and a counted text in its
    // singular too.
    TextWalk walk() const
    {
        QSet<QString> shown;
        for (auto it = source.begin(); it != source.end(); ++it) {
            shown.insert(Core::textWithoutContext(it.key()).toString());
            if (it.value().isObject())
                shown.insert(it.value()[u"one"_s].toString());
        }
        return TextWalk(shown);
    }
};

} // namespace

class TestUiTranslationWalk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void everyVisibleTextIsLookedUp();
    void aLanguageChosenWhileOpenReachesEveryText();
};

void TestUiTranslationWalk::cleanup()
{
    Core::setTranslationFolders({});
}

void TestUiTranslationWalk::everyVisibleTextIsLookedUp()
{
    MarkedGerman german;
    QVERIFY(!german.source.isEmpty());
    Window::Application &app = german.start(u"de"_s);
    QVERIFY(QTest::qWaitForWindowExposed(german.window));

    // The sheets of the browser, over the window: info, comparison and both renames.
    // The browser is made once the window has been shown.
    Browser::FileBrowserView *browser = nullptr;
    QTRY_VERIFY((browser = german.window->findChild<Browser::FileBrowserView *>()));
    const QList<Core::FileItem> items{fileItem(german.folder + u"/notes.txt"_s),
                                      fileItem(german.folder + u"/plan.txt"_s)};
    browser->commands().showInfo();
    browser->sheets().setDiffPair({QUuid::createUuid(), items.first().path(), items.last().path()});
    browser->sheets().setBatchRenameItems(items);
    browser->sheets().setContentRenameTargets({items.first().path()});
    app.openSettings();
    QCoreApplication::processEvents();

    TextWalk walk = german.walk();
    for (QWidget *widget : QApplication::allWidgets())
        walk.walk(widget);

    Browser::ItemMenuInputs in;
    in.item = items.first();
    in.displayed = items;
    in.selection = {items.first().path(), items.last().path()};
    in.presentations = {Browser::Presentation::Information, Browser::Presentation::Comparison,
                        Browser::Presentation::BatchRename, Browser::Presentation::ContentRename};
    in.canReveal = in.canCompareWithHead = in.canCompress = in.canExpand = true;
    in.canConvertImages = in.canResizeImages = in.canCombinePDFs = true;
    in.canRunCustomActions = true;
    walk.walkEntries(Browser::itemMenu(in));

    QStringList faults = walk.faults();
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(u"shown without the lookup:\n"_s + faults.join(u'\n')));
}

// A language chosen in the settings applies at once, everywhere: no text of the window
// (the status bar, the terminal's header, the sidebar's hint, the theme names) keeps
// the language it was made in.
void TestUiTranslationWalk::aLanguageChosenWhileOpenReachesEveryText()
{
    MarkedGerman german;
    QVERIFY(!german.source.isEmpty());
    german.fixture.defaults->setValue(u"terminalEnabled"_s, true);
    Window::Application &app = german.start(u"en"_s);
    QVERIFY(QTest::qWaitForWindowExposed(german.window));
    QTRY_VERIFY(german.window->findChild<Browser::FileBrowserView *>());
    app.openSettings();
    QCoreApplication::processEvents();

    app.services().locale->setLanguage(Core::AppLanguage::De);
    QCoreApplication::processEvents();

    TextWalk walk = german.walk();
    walk.findFilledTexts();
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->isVisible())
            walk.walk(widget);
    }
    QStringList faults = walk.faults();
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(u"left in English:\n"_s + faults.join(u'\n')));
}

VEL_TEST_MAIN(TestUiTranslationWalk)
#include "test_ui_translation_walk.moc"
