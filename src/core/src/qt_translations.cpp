#include "core/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace Core {

QtTranslations::QtTranslations(QString folder) : m_folder(std::move(folder)) {}

QtTranslations::~QtTranslations()
{
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

void QtTranslations::apply(AppLanguage language)
{
    // The translator in use is removed before its successor is installed, so that a
    // text never comes from the previous language's file.
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    // English is what Qt writes; there is nothing to load.
    if (language == AppLanguage::En || language == AppLanguage::System)
        return;
    auto translator = std::make_unique<QTranslator>();
    // The locale's language list goes from the most specific name to the plain
    // language ("zh_TW" for Traditional Chinese, "pt_BR" for Portuguese).
    if (!translator->load(QLocale(rawValue(language)), QStringLiteral("qtbase"),
                          QStringLiteral("_"), m_folder))
        return;
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
}

QString QtTranslations::filePath() const
{
    return m_translator ? m_translator->filePath() : QString();
}

QString QtTranslations::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

} // namespace Core
