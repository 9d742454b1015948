#include "app/quit_question.h"

#include "app/app_info.h"
#include "app/app_settings.h"
#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <QStringList>

namespace App {

namespace {

QString folderName(const QString &folder)
{
    const QString name = folder.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return name.isEmpty() ? QStringLiteral("/") : name;
}

// A program names itself (a program may call itself anything, line breaks and direction
// overrides included, tens of thousands of characters long), and a folder's name is
// anyone's: each stays on its own line and in its own direction, so that no name fakes a
// program of its own or turns another around, and a long one is cut, so that it cannot
// push the question's buttons off the screen.
QString shownName(const QString &name)
{
    constexpr qsizetype longest = 80;
    QString shown = Core::singleLineText(name);
    if (shown.size() > longest) {
        qsizetype cut = longest - 1;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    return Core::isolatedText(shown);
}

} // namespace

std::optional<QuitQuestion> QuitQuestion::about(const QList<RunningProgram> &programs,
                                                const Core::UserDefaults &defaults)
{
    if (programs.isEmpty() || Settings::suppressQuitConfirmation.read(defaults))
        return std::nullopt;
    QStringList lines;
    for (const RunningProgram &program : programs)
        lines.append(Core::localizedText(QStringLiteral("{0}（{1}）"),
                                         QStringLiteral("{0} in “{1}”"), shownName(program.name),
                                         shownName(folderName(program.folder))));
    QuitQuestion question;
    question.title = Core::localizedText(QStringLiteral("{0} を終了しますか？"),
                                         QStringLiteral("Quit {0}?"), appDisplayName());
    question.text = Core::localizedText(
        QStringLiteral("ターミナルでプログラムが動作中です。終了するとプログラムも終了し、"
                       "保存していない内容は失われます。"),
        QStringLiteral("Programs are running in the terminal. Quitting ends them, and "
                       "whatever they have not saved is lost."));
    question.programs = lines.join(QLatin1Char('\n'));
    return question;
}

QString QuitQuestion::quitButton()
{
    return Core::localizedText(QStringLiteral("終了"), QStringLiteral("Quit"));
}

QString QuitQuestion::cancelButton()
{
    return Core::localizedText(QStringLiteral("キャンセル"), QStringLiteral("Cancel"));
}

QString QuitQuestion::dontAskAgain()
{
    return Core::localizedText(QStringLiteral("次回から表示しない"),
                               QStringLiteral("Don't ask again"));
}

void QuitQuestion::stopAsking(Core::UserDefaults &defaults)
{
    Settings::suppressQuitConfirmation.write(defaults, true);
}

} // namespace App
