#pragma once

#include "core/app_language.h"
#include "core/localized_text.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace Core {
class LocaleSettings;
class UserDefaults;
} // namespace Core

namespace App {

// What one row of a settings tab is.
enum class SettingsRowKind
{
    Picker,
    Toggle,
    Help,
    Text, // a paragraph in the body style
    Divider,
};

// One choice of a picker: its text in the interface language and the value stored. A
// separator is drawn as a line and chooses nothing.
struct SettingsChoice
{
    QString text;
    QVariant value;
    bool separator = false;
};

// One row of a settings tab, as plain data that a thin form draws. Texts are functions,
// so that a language change relabels the rows without building them again. A row bound
// to a key reads and writes that key of the settings database; a row with `read` and
// `write` goes through them instead (the interface language). `enabled` and `shown`
// are asked again whenever one of `dependsOn` changes.
struct SettingsRow
{
    SettingsRowKind kind = SettingsRowKind::Divider;
    std::function<QString()> text;
    QString key;
    QVariant defaultValue;
    std::function<QList<SettingsChoice>()> choices;
    std::function<QVariant()> read;
    std::function<void(const QVariant &)> write;
    std::function<bool(const Core::UserDefaults &)> enabled;
    std::function<bool(const Core::UserDefaults &)> shown;
    QStringList dependsOn;
    // Runs after a value chosen in the control was stored (a sound played, permission
    // asked for).
    std::function<void(const QVariant &)> afterStore;

    // The value the control shows now.
    QVariant value(const Core::UserDefaults &defaults) const;
    // Stores a value chosen in the control.
    void store(Core::UserDefaults &defaults, const QVariant &chosen) const;
    bool isEnabled(const Core::UserDefaults &defaults) const;
    bool isShown(const Core::UserDefaults &defaults) const;
};

// A toggle bound to a Boolean key, and a paragraph (help text or body text): the rows
// every tab is mostly made of.
SettingsRow toggleRow(Core::TextPair title, const QString &key, bool byDefault);
SettingsRow paragraphRow(SettingsRowKind kind, Core::TextPair text);
// A paragraph that names the side the terminal pane is on: a right-to-left language
// mirrors the window, which puts the pane on the left.
SettingsRow terminalSideParagraphRow(SettingsRowKind kind, Core::TextPair onTheRight,
                                     Core::TextPair onTheLeft);

// Whether the installed fonts draw every character of a text; the widgets answer it.
// Empty: every text is taken as drawn.
using TextDrawable = std::function<bool(const QString &text)>;

// The name of a language in the language picker: its own name, or, where no font draws
// that name's script, its name in the interface language, else in English, so that the
// row never shows boxes and still says which language it is.
QString languageName(Core::AppLanguage language, const TextDrawable &drawable);

// The text of a language in the language picker: its name, and for the languages
// beyond the first three, the share of the source texts its table translates, cut to
// a whole percent, in full-width parentheses, unless the table is (nearly) whole.
// `sourceCount` is the number of source texts, `tableEntries` the entries of the
// language's table (none when it has none).
QString languageLabel(Core::AppLanguage language, int sourceCount, std::optional<int> tableEntries,
                      const TextDrawable &drawable = {});

// How many English texts the program has and how many entries each language's table
// holds, by language code (a language without a table is absent). Thirty tables take
// long enough to read to be felt, so the settings window reads them on a worker.
struct LanguageTableCounts
{
    int sourceCount = 0;
    QHash<QString, int> tableEntries;
};
LanguageTableCounts readLanguageTableCounts();
// Gives the counts, or nothing while they are still being read.
using LanguageCountsSource = std::function<std::optional<LanguageTableCounts>()>;

// The rows of the General tab, in order. The language row reads and sets `locale` and
// labels the languages from `counts`; until the counts are there, every language shows
// by its name alone. `drawable` tells which names the fonts draw (languageName).
QList<SettingsRow> generalTabRows(Core::LocaleSettings &locale,
                                  LanguageCountsSource counts = readLanguageTableCounts,
                                  TextDrawable drawable = {});
// The rows of the Input tab, in order.
QList<SettingsRow> inputTabRows();

// The texts of the notification delay and silence choices: a whole number of seconds
// without a decimal point, others in their shortest decimal form, both written as the
// interface language writes numbers ("0,5" in German).
QString notifyDelayLabel(double seconds);
QString idleThresholdLabel(double seconds);
// The name a sound of the desktop's sound theme is shown by: a translated name for the
// theme's standard sounds, else its file name made readable ("door-bell" gives
// "Door bell").
QString notificationSoundLabel(const QString &name);
// The delays and silences offered, in seconds.
inline constexpr double notifyDelayChoices[] = {0, 0.5, 1, 1.5, 2, 3, 5};
inline constexpr double idleThresholdChoices[] = {0, 3, 5, 10, 20, 30, 60};
// The rows of the Notifications tab, in order, with the sound names offered after
// "Default" and "None". The warning about the desktop's readiness is drawn beneath
// them by the window.
QList<SettingsRow> notificationsTabRows(const QStringList &sounds);

} // namespace App
