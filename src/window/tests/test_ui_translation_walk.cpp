// The interface in a table language: every text the user can see is looked up in the
// table. A pseudo table marks each English text, so a visible text that is still a
// plain English text of the program was shown without the lookup.

#include "browser/browser_presentations.h"
#include "browser/file_browser_view.h"
#include "browser/item_menu.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/notification_names.h"
#include "core/translation_tables.h"
#include "palette/palette_model.h"
#include "palette/ui/command_palette_view.h"
#include "palette/ui/palette_overlay.h"
#include "sidebar/directory_store.h"
#include "window/application.h"
#include "window/ui/main_window.h"

#include "testsupport/test_main.h"
#include "testsupport/window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTabBar>
#include <QTranslator>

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
        // The rows of lists and trees: the sidebar's headings are rows of its tree.
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model())
            walkCells(where, *view->model(), {}, 0);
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
    void walkCells(const QString &where, const QAbstractItemModel &model, const QModelIndex &parent,
                   int depth)
    {
        for (int row = 0; row < std::min(model.rowCount(parent), 50); ++row) {
            for (int column = 0; column < model.columnCount(parent); ++column)
                check(where + u" (cell)"_s, model.index(row, column, parent).data().toString());
            if (depth < 2)
                walkCells(where, model, model.index(row, 0, parent), depth + 1);
        }
    }

    QSet<QString> m_keys;
    QList<QRegularExpression> m_filled;
    QStringList m_faults;
};

// Qt's own texts that the windows show: a text field's context menu, the standard
// buttons of dialogs and key names in menus. Each is checked against Qt's translation
// for the language, read here on its own: shown in English where that translation
// differs, it was not loaded, or not reloaded when the language changed.
struct QtSourceText
{
    const char *context;
    const char *source;
};
constexpr QtSourceText qtSourceTexts[] = {
    {"QLineEdit", "&Undo"},      {"QLineEdit", "&Redo"},        {"QLineEdit", "Cu&t"},
    {"QLineEdit", "&Copy"},      {"QLineEdit", "&Paste"},       {"QLineEdit", "Delete"},
    {"QLineEdit", "Select All"}, {"QPlatformTheme", "OK"},      {"QPlatformTheme", "Cancel"},
    {"QPlatformTheme", "Close"}, {"QPlatformTheme", "Apply"},   {"QPlatformTheme", "Save"},
    {"QPlatformTheme", "Open"},  {"QPlatformTheme", "Yes"},     {"QPlatformTheme", "No"},
    {"QPlatformTheme", "Reset"}, {"QPlatformTheme", "Discard"}, {"QPlatformTheme", "Help"},
    {"QShortcut", "Ctrl"},       {"QShortcut", "Shift"},        {"QShortcut", "Alt"},
    {"QShortcut", "Meta"},       {"QShortcut", "Del"},          {"QShortcut", "Backspace"},
    {"QShortcut", "Return"},     {"QShortcut", "Enter"},        {"QShortcut", "Space"},
    {"QShortcut", "Esc"},        {"QShortcut", "Tab"},          {"QShortcut", "Left"},
    {"QShortcut", "Right"},      {"QShortcut", "Up"},           {"QShortcut", "Down"},
    {"QShortcut", "Home"},       {"QShortcut", "End"},          {"QShortcut", "Ins"},
};

// A path or a size with its unit that stands outside any isolate: in right-to-left
// text its pieces change places ("GB 51.4", "tmp/a/Work/").
QString unisolatedPathOrSize(const QString &text)
{
    static const QRegularExpression piece(
        uR"((?:^|[\s"“«(])(/[^\s/]+(?:/[^\s/]*)+)|([0-9\x{0660}-\x{0669}]+(?:[.,\x{066B}][0-9\x{0660}-\x{0669}]+)?\s(?:bytes?|[KMGTPE]B|\S*بايت)))"_s);
    for (auto it = piece.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const int group = match.capturedStart(1) >= 0 ? 1 : 2;
        int depth = 0;
        for (qsizetype i = 0; i < match.capturedStart(group); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c == u'\u2066' || c == u'\u2067' || c == u'\u2068')
                ++depth;
            else if (c == u'\u2069' && depth > 0)
                --depth;
        }
        if (depth == 0)
            return match.captured(group);
    }
    return {};
}

class QtTextWalk
{
public:
    QtTextWalk(const QString &language, bool rightToLeft) : m_rightToLeft(rightToLeft)
    {
        m_loaded = m_expected.load(QLocale(language), u"qtbase"_s, u"_"_s,
                                   QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }

    bool loaded() const { return m_loaded; }

    void check(const QString &where, const QString &shown)
    {
        // A menu entry's keys follow a tab: "Copy\tCtrl+C". Key names inside our own
        // texts are the translation table's.
        const QStringList parts = shown.split(u'\t');
        checkQtText(where, parts.first(), {});
        for (qsizetype i = 1; i < parts.size(); ++i)
            for (const QString &key : parts.at(i).split(QRegularExpression(uR"([+,\s]+)"_s)))
                checkQtText(where + u" (keys)"_s, key, "QShortcut");
        if (m_rightToLeft) {
            const QString piece = unisolatedPathOrSize(shown);
            if (!piece.isEmpty())
                m_faults.append(where + u": not isolated \""_s + piece + u"\" in \""_s + shown +
                                u'"');
        }
    }

    void walk(QWidget *widget)
    {
        const QString where = widgetPath(widget);
        check(where + u" (tooltip)"_s, widget->toolTip());
        if (auto *label = qobject_cast<QLabel *>(widget))
            check(where, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            check(where, button->text());
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
            walkActions(where + u" (context menu)"_s, menu->actions());
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
            const QAbstractItemModel *model = view->model();
            for (int row = 0; row < std::min(model->rowCount(), 20); ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    check(where + u" (cell)"_s, model->index(row, column).data().toString());
        }
        walkActions(where, widget->actions());
    }

    void walkActions(const QString &where, const QList<QAction *> &actions)
    {
        for (QAction *action : actions) {
            check(where + u" (action)"_s, action->text());
            check(where + u" (action tooltip)"_s, action->toolTip());
            const QString keys = action->shortcut().toString(QKeySequence::NativeText);
            if (!keys.isEmpty())
                for (const QString &key : keys.split(QRegularExpression(uR"([+,\s]+)"_s)))
                    checkQtText(where + u" (shortcut)"_s, key, "QShortcut");
            if (action->menu())
                walkActions(where + u" > "_s + action->text(), action->menu()->actions());
        }
    }

    QStringList faults() const
    {
        QStringList faults = m_faults;
        faults.removeDuplicates();
        return faults;
    }

private:
    void checkQtText(const QString &where, QString shown, const char *onlyContext)
    {
        shown.remove(u'&');
        shown = shown.trimmed();
        if (shown.isEmpty())
            return;
        for (const QtSourceText &text : qtSourceTexts) {
            if (onlyContext && qstrcmp(text.context, onlyContext) != 0)
                continue;
            QString source = QString::fromLatin1(text.source);
            source.remove(u'&');
            if (source != shown)
                continue;
            QString translated = m_expected.translate(text.context, text.source);
            translated.remove(u'&');
            if (!translated.isEmpty() && translated != source)
                m_faults.append(where + u": Qt's \""_s + shown + u"\" left in English"_s);
        }
    }

    QTranslator m_expected;
    bool m_loaded = false;
    bool m_rightToLeft = false;
    QStringList m_faults;
};

// Two right-to-left folder names one inside the other. Joined by a bare slash they make
// one right-to-left run, which shows them swapped ("مجلد عربي/תיקייה חדשה"): a path is
// shown through isolatedPath(), which isolates each name.
constexpr QStringView hebrewFolder = u"תיקייה חדשה";
constexpr QStringView arabicFolder = u"مجلد عربي";

// Every text of the widgets that can hold a path: titles, tooltips, labels, buttons,
// actions and the cells of lists and trees in every role that holds text. A text field
// holds the path to edit, which is no shown text.
class PathWalk
{
public:
    void check(const QString &where, const QString &text)
    {
        if (text.contains(hebrewFolder + u'/' + arabicFolder))
            m_faults.append(where + u": \""_s + text + u'"');
    }

    void walk(QWidget *widget)
    {
        const QString where = widgetPath(widget);
        check(where + u" (title)"_s, widget->windowTitle());
        check(where + u" (tooltip)"_s, widget->toolTip());
        if (auto *label = qobject_cast<QLabel *>(widget))
            check(where, label->text());
        if (auto *button = qobject_cast<QAbstractButton *>(widget))
            check(where, button->text());
        for (QAction *action : widget->actions()) {
            check(where + u" (action)"_s, action->text());
            check(where + u" (action tooltip)"_s, action->toolTip());
        }
        if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model())
            walkCells(where, *view->model(), {}, 0);
    }

    QStringList faults() const
    {
        QStringList faults = m_faults;
        faults.removeDuplicates();
        return faults;
    }

private:
    void walkCells(const QString &where, const QAbstractItemModel &model, const QModelIndex &parent,
                   int depth)
    {
        for (int row = 0; row < std::min(model.rowCount(parent), 50); ++row) {
            for (int column = 0; column < model.columnCount(parent); ++column) {
                const QModelIndex cell = model.index(row, column, parent);
                for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                    check(where + u" (cell)"_s, cell.data(role).toString());
                for (int role = Qt::UserRole; role < Qt::UserRole + 16; ++role) {
                    const QVariant value = cell.data(role);
                    if (value.typeId() == QMetaType::QString)
                        check(where + u" (cell role)"_s, value.toString());
                }
            }
            if (depth < 3)
                walkCells(where, model, model.index(row, 0, parent), depth + 1);
        }
    }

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

// A running program whose German and Arabic tables mark every text, its window on the folder
// "work" holding "notes.txt" and "plan.txt"; English and the usual tables come back at
// the end.
struct MarkedTables
{
    QJsonObject source = sourceTexts();
    TestSupport::WindowFixture fixture;
    QString folder;
    Window::Ui::MainWindow *window = nullptr;

    MarkedTables()
    {
        const QString tables = fixture.tree.folder(u"tables"_s);
        fixture.tree.file(u"tables/de.json"_s, QJsonDocument(pseudoTable(source)).toJson());
        fixture.tree.file(u"tables/ar.json"_s, QJsonDocument(pseudoTable(source)).toJson());
        Core::setTranslationFolders({tables});
        folder = fixture.tree.folder(u"work"_s);
        fixture.tree.file(u"work/notes.txt"_s, "notes");
        fixture.tree.file(u"work/plan.txt"_s, "plan");
    }
    ~MarkedTables()
    {
        fixture.closeApplication();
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
    void qtTextsAndDirectionsFollowTheLanguage_data();
    void qtTextsAndDirectionsFollowTheLanguage();
    void rightToLeftFolderNamesKeepTheirOrder_data();
    void rightToLeftFolderNamesKeepTheirOrder();
};

void TestUiTranslationWalk::cleanup()
{
    Core::setTranslationFolders({});
}

void TestUiTranslationWalk::everyVisibleTextIsLookedUp()
{
    MarkedTables marked;
    QVERIFY(!marked.source.isEmpty());
    Window::Application &app = marked.start(u"de"_s);
    QVERIFY(QTest::qWaitForWindowExposed(marked.window, TestSupport::hangGuardMs));

    // The sheets of the browser, over the window: info, comparison and both renames.
    // The browser is made once the window has been shown.
    Browser::FileBrowserView *browser = nullptr;
    VEL_TRY_VERIFY((browser = marked.window->findChild<Browser::FileBrowserView *>()));
    const QList<Core::FileItem> items{fileItem(marked.folder + u"/notes.txt"_s),
                                      fileItem(marked.folder + u"/plan.txt"_s)};
    browser->commands().showInfo();
    browser->sheets().setDiffPair({QUuid::createUuid(), items.first().path(), items.last().path()});
    browser->sheets().setBatchRenameItems(items);
    browser->sheets().setContentRenameTargets({items.first().path()});
    app.windowController().openSettings(nullptr);
    QCoreApplication::processEvents();

    TextWalk walk = marked.walk();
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
// (the status bar, the terminal's header, the sidebar's headings and hint, the theme
// names, an open Get Info, the duplicate report) keeps the language it was made in.
void TestUiTranslationWalk::aLanguageChosenWhileOpenReachesEveryText()
{
    MarkedTables marked;
    QVERIFY(!marked.source.isEmpty());
    marked.fixture.defaults->setValue(u"terminalEnabled"_s, true);
    Window::Application &app = marked.start(u"en"_s);
    QVERIFY(QTest::qWaitForWindowExposed(marked.window, TestSupport::hangGuardMs));
    Browser::FileBrowserView *browser = nullptr;
    VEL_TRY_VERIFY((browser = marked.window->findChild<Browser::FileBrowserView *>()));
    browser->commands().showInfo();
    VEL_TRY_VERIFY(marked.window->findChild<QDialog *>(u"infoPanel"_s));
    TestSupport::WindowFixture::tabsOf(marked.window).newTab({}, marked.folder, marked.folder);
    VEL_TRY_VERIFY(marked.window->findChild<QComboBox *>(u"duplicateScope"_s) &&
                   marked.window->findChild<QComboBox *>(u"duplicateScope"_s)->isVisible());
    app.windowController().openSettings(nullptr);
    QCoreApplication::processEvents();

    app.services().locale->setLanguage(Core::AppLanguage::De);
    QCoreApplication::processEvents();

    TextWalk walk = marked.walk();
    walk.findFilledTexts();
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->isVisible())
            walk.walk(widget);
    }
    QStringList faults = walk.faults();
    faults.removeDuplicates();
    QVERIFY2(faults.isEmpty(), qPrintable(u"left in English:\n"_s + faults.join(u'\n')));
}

void TestUiTranslationWalk::qtTextsAndDirectionsFollowTheLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("chosenWhileOpen");
    QTest::newRow("german") << u"de"_s << false;
    QTest::newRow("arabic") << u"ar"_s << false;
    QTest::newRow("arabic chosen while open") << u"ar"_s << true;
}

// Qt's own texts speak the language too, and in right-to-left text every path and
// size keeps its order: in the window, its menus, the information panel, the settings.
void TestUiTranslationWalk::qtTextsAndDirectionsFollowTheLanguage()
{
    QFETCH(QString, language);
    QFETCH(bool, chosenWhileOpen);
    MarkedTables marked;
    marked.fixture.defaults->setValue(u"terminalEnabled"_s, true);
    Window::Application &app = marked.start(chosenWhileOpen ? u"en"_s : language);
    QVERIFY(QTest::qWaitForWindowExposed(marked.window, TestSupport::hangGuardMs));
    Browser::FileBrowserView *browser = nullptr;
    VEL_TRY_VERIFY((browser = marked.window->findChild<Browser::FileBrowserView *>()));
    if (chosenWhileOpen)
        app.services().locale->setLanguage(*Core::appLanguage(language));
    browser->commands().showInfo();
    app.windowController().openSettings(nullptr);
    QCoreApplication::processEvents();

    QtTextWalk walk(language, language == u"ar"_s);
    QVERIFY2(walk.loaded(), "Qt's translations are not installed");
    for (QWidget *widget : QApplication::allWidgets())
        walk.walk(widget);
    const QStringList faults = walk.faults();
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

void TestUiTranslationWalk::rightToLeftFolderNamesKeepTheirOrder_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("german") << u"de"_s;
    QTest::newRow("arabic") << u"ar"_s;
}

// A path holding right-to-left folder names reads in its order wherever it shows: the
// information panel's place, the sidebar's and the terminal's tooltips, the palette's
// subtitles, the path bar.
void TestUiTranslationWalk::rightToLeftFolderNamesKeepTheirOrder()
{
    QFETCH(QString, language);
    MarkedTables marked;
    marked.fixture.defaults->setValue(u"terminalEnabled"_s, true);
    const QString named =
        marked.fixture.tree.folder(u"work/"_s + hebrewFolder + u'/' + arabicFolder + u"/inner"_s);
    Window::Application &app = marked.start(language);
    QVERIFY(QTest::qWaitForWindowExposed(marked.window, TestSupport::hangGuardMs));
    QVERIFY(app.services().directories->addDirectory(named.section(u'/', 0, -2)));
    TestSupport::WindowFixture::tabsOf(marked.window).showUnregisteredFolder(named);
    Browser::FileBrowserView *browser = nullptr;
    VEL_TRY_VERIFY((browser = marked.window->findChild<Browser::FileBrowserView *>()));
    VEL_TRY_COMPARE(browser->currentFolder(), named);
    browser->commands().showInfo();
    QVERIFY(TestSupport::WindowFixture::activate(marked.window));
    marked.fixture.post(Core::Names::tessalineCommandPalette);
    Palette::Ui::PaletteOverlay *overlay = nullptr;
    VEL_TRY_VERIFY((overlay = marked.window->findChild<Palette::Ui::PaletteOverlay *>()));
    QInputMethodEvent typed;
    typed.setCommitString(arabicFolder.toString());
    QCoreApplication::sendEvent(overlay->view().field(), &typed);
    VEL_TRY_VERIFY(
        std::any_of(overlay->model().results().cbegin(), overlay->model().results().cend(),
                    [](const Palette::PaletteCommand &command) {
                        return command.subtitle && command.subtitle->contains(hebrewFolder + u'/');
                    }));
    QCoreApplication::processEvents();

    PathWalk walk;
    for (QWidget *widget : QApplication::allWidgets())
        walk.walk(widget);
    const QStringList faults = walk.faults();
    QVERIFY2(faults.isEmpty(),
             qPrintable(u"a path shown with its names swapped:\n"_s + faults.join(u'\n')));
}

VEL_TEST_MAIN(TestUiTranslationWalk)
#include "test_ui_translation_walk.moc"
