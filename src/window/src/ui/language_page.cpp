/*
 * Fills a combo box with every language from allAppLanguages, in that order, and sets the locale's
 * language when the user picks one. The activated handler relies on each item's index matching the
 * language's position in allAppLanguages. Each item's data holds the raw value used to select the
 * current language. On a language change, only the labels and the first item's text are redone.
 */
#include "language_page.h"

#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/translation_tables.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace Window::Ui {
namespace {

// A language's name, followed by its table's completeness where there is one to show.
QString choiceText(Core::AppLanguage language)
{
    QString name = Core::displayName(language);
    if (language == Core::AppLanguage::System || language == Core::AppLanguage::Ja ||
        language == Core::AppLanguage::En)
        return name;
    // A table that fails to load counts as zero entries. When translationCompleteness gives no
    // value, the name is shown alone.
    const auto table = Core::loadTranslations(Core::rawValue(language));
    const auto percent =
        Core::translationCompleteness(table ? int(table->size()) : 0, Core::sourceEntryCount());
    return percent ? name + QStringLiteral(" (%1 %)").arg(*percent) : name;
}

} // namespace

LanguagePage::LanguagePage(const AppServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_label(new QLabel(this)), m_note(new QLabel(this)),
      m_choices(new QComboBox(this))
{
    auto *layout = new QFormLayout(this);
    layout->addRow(m_label, m_choices);
    layout->addRow(QString(), m_note);
    m_note->setWordWrap(true);
    fillChoices();
    // activated is emitted only for the user's choice, not for setCurrentIndex, so reselecting in
    // code never sets the language again.
    connect(m_choices, &QComboBox::activated, this, [this](int index) {
        m_services.locale->setLanguage(Core::allAppLanguages()[std::size_t(index)]);
    });
    retranslate();
}

void LanguagePage::fillChoices()
{
    // Signals are blocked so that clearing and refilling the list emits no change signals.
    const QSignalBlocker blocker(m_choices);
    m_choices->clear();
    for (Core::AppLanguage language : Core::allAppLanguages())
        m_choices->addItem(choiceText(language), Core::rawValue(language));
    // If the locale's language matches no item, findData gives -1 and the combo shows no
    // selection.
    m_choices->setCurrentIndex(m_choices->findData(Core::rawValue(m_services.locale->language())));
}

void LanguagePage::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LanguagePage::retranslate()
{
    m_label->setText(Core::localizedText(QStringLiteral("言語"), QStringLiteral("Language")));
    m_note->setText(
        Core::localizedText(QStringLiteral("メニューとウインドウはすぐに切り替わります。"),
                            QStringLiteral("Menus and windows switch at once.")));
    // Only the first entry's name is translated; the others are fixed.
    m_choices->setItemText(0, choiceText(Core::AppLanguage::System));
    const QSignalBlocker blocker(m_choices);
    m_choices->setCurrentIndex(m_choices->findData(Core::rawValue(m_services.locale->language())));
}

} // namespace Window::Ui
