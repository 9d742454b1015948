/*
 * Builds the rows of the General, Input and Notifications settings tabs as SettingsRow values
 * whose behavior lives in stored callables. text gives the title in the current language, choices
 * lists a picker's options, and read and write replace the UserDefaults store. enabled and shown
 * decide a row's state from the defaults, and dependsOn lists the setting keys those predicates
 * read. Rows are plain values built by small helpers, and a row with nothing set serves as a
 * divider. The file also supplies the labels for languages, notification delays, idle thresholds
 * and sounds.
 */
#include "app/settings_rows.h"

#include "app/app_info.h"
#include "app/app_settings.h"
#include "app/command_table.h"
#include "core/interface_locale.h"
#include "core/isolated_text.h"
#include "core/language_name.h"
#include "core/locale_settings.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "core/translation_tables.h"
#include "core/user_defaults.h"
#include "core/view_mode.h"

#include <QCollator>

namespace App {

QVariant SettingsRow::value(const Core::UserDefaults &defaults) const
{
    // A custom read wins over the stored key. Otherwise an unset key, which gives an invalid
    // QVariant, falls back to defaultValue.
    if (read)
        return read();
    const QVariant stored = defaults.value(key);
    return stored.isValid() ? stored : defaultValue;
}

void SettingsRow::store(Core::UserDefaults &defaults, const QVariant &chosen) const
{
    // A custom write replaces storing under key entirely. afterStore runs after either path, with
    // the same chosen value.
    if (write)
        write(chosen);
    else
        defaults.setValue(key, chosen);
    if (afterStore)
        afterStore(chosen);
}

bool SettingsRow::isEnabled(const Core::UserDefaults &defaults) const
{
    // A row without an enabled predicate is always enabled; isShown below follows the same rule
    // for shown.
    return !enabled || enabled(defaults);
}

bool SettingsRow::isShown(const Core::UserDefaults &defaults) const
{
    return !shown || shown(defaults);
}

SettingsRow toggleRow(Core::TextPair title, const QString &key, bool byDefault)
{
    SettingsRow row;
    row.kind = SettingsRowKind::Toggle;
    // The pair is captured and text() is called each time the row's title is asked for, not once
    // at build time.
    row.text = [title] { return title.text(); };
    row.key = key;
    row.defaultValue = byDefault;
    return row;
}

SettingsRow paragraphRow(SettingsRowKind kind, Core::TextPair text)
{
    SettingsRow row;
    row.kind = kind;
    row.text = [text] { return text.text(); };
    return row;
}

SettingsRow terminalSideParagraphRow(SettingsRowKind kind, Core::TextPair onTheRight,
                                     Core::TextPair onTheLeft)
{
    // Built as an ordinary paragraph, then its text callable is replaced so the wording can be
    // chosen on every call.
    SettingsRow row = paragraphRow(kind, onTheRight);
    row.text = [onTheRight, onTheLeft] {
        // The wording names the side the terminal is on: the left-hand text is used when
        // right-to-left layout is applied, and the right-hand text otherwise.
        return Core::isRightToLeftApplied() ? onTheLeft.text() : onTheRight.text();
    };
    return row;
}

QString languageName(Core::AppLanguage language, const TextDrawable &drawable)
{
    const QString own = Core::displayName(language);
    // The language's own name is used when no drawable check is given or the check says it can be
    // drawn.
    if (!drawable || drawable(own))
        return own;
    // Next comes the name in the interface language, if there is one and it can be drawn.
    const QString inInterface = Core::displayName(language, Core::interfaceLocale());
    if (!inInterface.isEmpty() && drawable(inInterface))
        return inInterface;
    const QString inEnglish = Core::displayName(language, QLocale(QLocale::English));
    // The last resort is the English name, or the own name when even that is empty, whether or not
    // it can be drawn.
    return inEnglish.isEmpty() ? own : inEnglish;
}

QString languageLabel(Core::AppLanguage language, int sourceCount, std::optional<int> tableEntries,
                      const TextDrawable &drawable)
{
    const QString name = languageName(language, drawable);
    // These three never carry a percentage; hasTranslationTable below excludes the same three.
    if (language == Core::AppLanguage::System || language == Core::AppLanguage::Ja ||
        language == Core::AppLanguage::En)
        return name;
    // A table with (nearly) every text, or more entries than there are texts, is whole.
    if (sourceCount >= 1 && tableEntries && double(*tableEntries) / sourceCount >= 0.999)
        return name;
    // Integer division rounds down: 873 entries for 1000 texts gives 87. With no source texts or
    // no entry count, the label shows 0.
    const qint64 percent =
        sourceCount >= 1 && tableEntries ? qint64(*tableEntries) * 100 / sourceCount : 0;
    // Plain brackets after a space: the wide ones of Japanese text look like spaces inside
    // the brackets beside a name in Latin letters. The name is isolated, or a name written
    // right to left would take the number along and show "(%99) العربية".
    return Core::isolatedText(name) + u" (" + Core::percentText(percent) + u')';
}

namespace {

using Core::localizedText;

SettingsRow toggle(Core::TextPair title, const Core::Setting<bool> &setting)
{
    return toggleRow(title, setting.name(), setting.defaultValue);
}

SettingsRow help(Core::TextPair paragraph)
{
    return paragraphRow(SettingsRowKind::Help, paragraph);
}

SettingsRow divider()
{
    // A default-constructed row, with no kind, key or callables set, stands for a divider.
    return SettingsRow{};
}

bool terminalOn(const Core::UserDefaults &defaults)
{
    return Settings::terminalEnabled.read(defaults);
}

} // namespace

namespace {

// Only languages other than System, Japanese and English can have a table to count.
bool hasTranslationTable(Core::AppLanguage language)
{
    return language != Core::AppLanguage::System && language != Core::AppLanguage::Ja &&
           language != Core::AppLanguage::En;
}

} // namespace

LanguageTableCounts readLanguageTableCounts()
{
    LanguageTableCounts counts;
    // The number of source texts is taken once and shared by every language's percentage.
    counts.sourceCount = Core::sourceEntryCount();
    for (Core::AppLanguage each : Core::allAppLanguages()) {
        if (!hasTranslationTable(each))
            continue;
        // A language whose table fails to load gets no entry, so its picker label later shows 0.
        if (const auto table = Core::loadTranslations(Core::rawValue(each)))
            counts.tableEntries.insert(Core::rawValue(each),
                                       int(Core::translatedTextCount(*table)));
    }
    return counts;
}

QList<SettingsRow> generalTabRows(Core::LocaleSettings &locale, LanguageCountsSource counts,
                                  TextDrawable drawable)
{
    QList<SettingsRow> rows;

    SettingsRow language;
    language.kind = SettingsRowKind::Picker;
    language.text = [] {
        return localizedText(QStringLiteral("表示言語"), QStringLiteral("Language"));
    };
    // The list is rebuilt on each call, and counts is called each time too. When counts gives
    // nullopt, every language shows its plain name without a percentage.
    language.choices = [counts = std::move(counts), drawable = std::move(drawable)] {
        const std::optional<LanguageTableCounts> read = counts();
        QList<SettingsChoice> choices;
        for (Core::AppLanguage each : Core::allAppLanguages()) {
            const QString code = Core::rawValue(each);
            QString label = languageName(each, drawable);
            if (read && hasTranslationTable(each)) {
                const auto found = read->tableEntries.constFind(code);
                label = languageLabel(each, read->sourceCount,
                                      found == read->tableEntries.cend() ? std::nullopt
                                                                         : std::optional(*found),
                                      drawable);
            }
            choices.append({label, code});
        }
        return choices;
    };
    // This row bypasses UserDefaults and reads and writes through locale. locale is captured by
    // reference, so it must outlive the returned rows.
    language.read = [&locale] { return QVariant(Core::rawValue(locale.language())); };
    language.write = [&locale](const QVariant &chosen) {
        // A code that names no known language is ignored, leaving the current language unchanged.
        if (const auto picked = Core::appLanguage(chosen.toString()))
            locale.setLanguage(*picked);
    };
    rows.append(language);
    rows.append(help({u"日本語と英語以外は、訳のない文言が英語で出ます。",
                      u"In languages other than Japanese and English, anything not yet "
                      u"translated appears in English."}));
    rows.append(divider());

    SettingsRow viewMode;
    viewMode.kind = SettingsRowKind::Picker;
    viewMode.text = [] {
        return localizedText(QStringLiteral("起動時の表示形式"), QStringLiteral("View at Launch"));
    };
    // The view at launch is stored under the setting's own key, with the setting's default when
    // unset.
    viewMode.key = Settings::viewMode.name();
    viewMode.defaultValue = Settings::viewMode.defaultValue;
    viewMode.choices = [] {
        QList<SettingsChoice> choices;
        // Each mode's title is filled into the localized "as {0}" pattern, and the mode's raw
        // value is what gets stored.
        for (Core::ViewMode mode : Core::allViewModes)
            choices.append({Core::fillPlaceholders(localizedText(QStringLiteral("{0}として表示"),
                                                                 QStringLiteral("as {0}")),
                                                   {Core::title(mode)}),
                            Core::rawValue(mode)});
        return choices;
    };
    rows.append(viewMode);
    rows.append(toggle({u"隠しファイルを表示", u"Show Hidden Files"}, Settings::showHiddenFiles));
    rows.append(toggle({u"パスバーを表示", u"Show Path Bar"}, Settings::showPathBar));
    rows.append(toggle({u"ステータスバーを表示", u"Show Status Bar"}, Settings::showStatusBar));
    rows.append(divider());
    rows.append(
        toggle({u"最近開いたファイルを表示", u"Show Recent Files"}, Settings::showRecentFiles));
    rows.append(toggle({u"最近開いたディレクトリを表示", u"Show Recent Folders"},
                       Settings::showRecentDirectories));

    SettingsRow limit;
    limit.kind = SettingsRowKind::Picker;
    limit.text = [] {
        return localizedText(QStringLiteral("最近開いた項目の表示件数"),
                             QStringLiteral("Number of Recent Items"));
    };
    limit.key = Settings::recentFilesLimit.name();
    limit.defaultValue = Settings::recentFilesLimit.defaultValue;
    limit.choices = [] {
        QList<SettingsChoice> choices;
        // Counts are stored as qint64, so the stored value matches the choice values compared
        // against it.
        for (int count : Settings::recentFilesLimitChoices)
            choices.append({recentLimitText(count), qint64(count)});
        return choices;
    };
    // The limit only matters while at least one recent list is shown. dependsOn names exactly the
    // two settings this predicate reads.
    limit.enabled = [](const Core::UserDefaults &defaults) {
        return Settings::showRecentFiles.read(defaults) ||
               Settings::showRecentDirectories.read(defaults);
    };
    limit.dependsOn = {Settings::showRecentFiles.name(), Settings::showRecentDirectories.name()};
    rows.append(limit);
    rows.append(divider());
    rows.append(toggle({u"ターミナルを有効にする", u"Enable Terminal"}, Settings::terminalEnabled));
    rows.append(terminalSideParagraphRow(
        SettingsRowKind::Help,
        {u"右端に本物のターミナルを表示し、フォルダごとに独立したターミナルで操作"
         u"できます（Ctrl+J で表示切り替え）",
         u"Shows a real terminal on the right, with its own session per folder "
         u"(press Ctrl+J to show or hide it)."},
        {u"左端に本物のターミナルを表示し、フォルダごとに独立したターミナルで操作"
         u"できます（Ctrl+J で表示切り替え）",
         u"Shows a real terminal on the left, with its own session per folder "
         u"(press Ctrl+J to show or hide it)."}));
    rows.append(divider());
    rows.append(toggle({u"登録解除の確認を表示しない", u"Don't ask before removing a folder"},
                       Settings::suppressRemovalConfirmation));
    return rows;
}

QList<SettingsRow> inputTabRows()
{
    QList<SettingsRow> rows;
    // Shared by every row here whose state hinges on the terminal setting.
    const QStringList dependsOnTerminal{Settings::terminalEnabled.name()};

    SettingsRow sendKey;
    sendKey.kind = SettingsRowKind::Picker;
    sendKey.text = [] {
        return localizedText(QStringLiteral("Enter キーの動作"), QStringLiteral("Enter Key"));
    };
    sendKey.key = Settings::terminalSendKey.name();
    sendKey.defaultValue = Settings::terminalSendKey.defaultValue;
    // The stored values are the codes "enterSends" and "shiftEnterSends"; only the labels are
    // localized.
    sendKey.choices = [] {
        return QList<SettingsChoice>{
            {localizedText(QStringLiteral("Enter で送信（改行は Shift+Enter）"),
                           QStringLiteral("Enter sends (Shift+Enter for a new line)")),
             QStringLiteral("enterSends")},
            {localizedText(QStringLiteral("Enter で改行（送信は Shift+Enter）"),
                           QStringLiteral("Enter starts a new line (Shift+Enter sends)")),
             QStringLiteral("shiftEnterSends")},
        };
    };
    // Both the picker and its dependency key follow the terminal switch from the General tab.
    sendKey.enabled = terminalOn;
    sendKey.dependsOn = dependsOnTerminal;
    rows.append(sendKey);
    rows.append(help(
        {u"Claude Code などの LLM は Enter を「送信」、Shift+Enter を「改行」として扱います。"
         u"日本語入力の変換を Enter で確定していると、確定したつもりの Enter がそのまま送信に"
         u"なることがあります。「Enter で改行」にすると、送信は Shift+Enter だけになります。",
         u"LLM tools such as Claude Code treat Enter as send and Shift+Enter as a new line. If "
         u"you confirm input-method conversion with Enter, that Enter can end up sending your "
         u"message instead. Choosing Enter starts a new line leaves sending to Shift+Enter "
         u"only."}));
    rows.append(help({u"Ctrl+Enter はファイル一覧で選んでいるファイルのパスをターミナルへ入れる"
                      u"操作に使っているため、送信には割り当てられません。",
                      u"Ctrl+Enter already inserts the path of the file selected in the file "
                      u"list, so it cannot be used for sending."}));
    rows.append(divider());
    SettingsRow autoASCII = toggle({u"ターミナルへ移ったら英字入力に切り替える",
                                    u"Switch to Latin input when moving to the terminal"},
                                   Settings::terminalAutoASCII);
    autoASCII.enabled = terminalOn;
    autoASCII.dependsOn = dependsOnTerminal;
    rows.append(autoASCII);
    rows.append(help({u"ターミナルへフォーカスしたとき、シェルがコマンド待ちなら英字入力に切り替え"
                      u"ます。LLM やエディタが動いている間は日本語で書くことが多いので切り替え"
                      u"ません。",
                      u"When the terminal takes focus and the shell is waiting for a command, "
                      u"input switches to Latin. While an LLM or an editor is running you "
                      u"usually write prose, so nothing is switched."}));
    rows.append(help({u"英数キー・かなキーの切り替えは、ふだんお使いの設定（キーの割り当てや日本語"
                      u"入力の設定）がそのまま働きます。ほかのアプリと同じ挙動で、ターミナルへ "
                      u"↑ / ↓ が送られてしまうことはありません。",
                      u"The eisu and kana keys keep working through your own setup (your key "
                      u"remapping and input method settings), exactly as in any other app. They "
                      u"never leak into the terminal as ↑ or ↓."}));
    // This pointer to the General tab is shown only while the terminal is off, and hides once it
    // is turned on.
    SettingsRow where = help({u"一般タブで「ターミナルを有効にする」をオンにすると使えます。",
                              u"Turn on Enable Terminal in the General tab to use these."});
    where.shown = [](const Core::UserDefaults &defaults) { return !terminalOn(defaults); };
    where.dependsOn = dependsOnTerminal;
    rows.append(where);
    return rows;
}

namespace {

bool notifying(const Core::UserDefaults &defaults)
{
    // Both switches must be on; turning the terminal off disables notification rows even if
    // notifications stay on.
    return terminalOn(defaults) && Settings::terminalNotifyEnabled.read(defaults);
}

SettingsRow secondsPicker(Core::TextPair title, const Core::Setting<double> &setting,
                          const double (&offered)[7], QString (*label)(double))
{
    SettingsRow row;
    row.kind = SettingsRowKind::Picker;
    row.text = [title] { return title.text(); };
    row.key = setting.name();
    row.defaultValue = setting.defaultValue;
    row.choices = [&offered, label] {
        QList<SettingsChoice> choices;
        // Each offered number is both the input to the label function and the stored value, so a
        // stored 0 selects the "no delay" or "off" choice.
        for (double seconds : offered)
            choices.append({label(seconds), seconds});
        return choices;
    };
    // Disabled unless notifying holds, and dependsOn names both settings that notifying reads.
    row.enabled = notifying;
    row.dependsOn = {Settings::terminalEnabled.name(), Settings::terminalNotifyEnabled.name()};
    return row;
}

SettingsRow soundPicker(Core::TextPair event, const Core::Setting<QString> &setting,
                        const QStringList &sounds)
{
    SettingsRow row;
    row.kind = SettingsRowKind::Picker;
    // The two texts are looked up apart, then the event goes into the first.
    row.text = [event] {
        return Core::fillPlaceholders(
            localizedText(QStringLiteral("{0}の音"), QStringLiteral("Sound for {0}")),
            {event.text()});
    };
    row.key = setting.name();
    row.defaultValue = setting.defaultValue;
    row.choices = [sounds] {
        // Default and None always come first, ahead of the desktop's sounds, with a third fixed
        // entry whose text and value are empty.
        QList<SettingsChoice> choices{
            {localizedText(QStringLiteral("標準"), QStringLiteral("Default")),
             QStringLiteral("default")},
            {localizedText(QStringLiteral("なし"), QStringLiteral("None")), QStringLiteral("none")},
            {QString(), QVariant(), true},
        };
        // The desktop's sounds by the names they are shown by, in the order of those.
        QList<SettingsChoice> named;
        for (const QString &name : sounds)
            named.append({notificationSoundLabel(name), name});
        // Labels are compared by the interface locale's collation. stable_sort keeps the given
        // order for labels that compare equal.
        QCollator collator(Core::interfaceLocale());
        std::stable_sort(named.begin(), named.end(),
                         [&collator](const SettingsChoice &a, const SettingsChoice &b) {
                             return collator.compare(a.text, b.text) < 0;
                         });
        return choices + named;
    };
    // Like the seconds pickers, sound rows depend on both the terminal and the notification
    // switch.
    row.enabled = notifying;
    row.dependsOn = {Settings::terminalEnabled.name(), Settings::terminalNotifyEnabled.name()};
    return row;
}

} // namespace

namespace {

// The standard sounds of the freedesktop sound theme, by file name.
struct SoundName
{
    // Each entry pairs a sound file name with its Japanese and English labels.
    const char16_t *file;
    const char16_t *ja;
    const char16_t *en;
};
// notificationSoundLabel searches this table in order; names not in it get a label derived from
// the name itself.
constexpr SoundName soundNames[] = {
    {u"alarm-clock-elapsed", u"アラーム", u"Alarm Clock"},
    {u"audio-channel-front-center", u"前方中央のスピーカー", u"Front Center Speaker"},
    {u"audio-channel-front-left", u"前方左のスピーカー", u"Front Left Speaker"},
    {u"audio-channel-front-right", u"前方右のスピーカー", u"Front Right Speaker"},
    {u"audio-channel-rear-center", u"後方中央のスピーカー", u"Rear Center Speaker"},
    {u"audio-channel-rear-left", u"後方左のスピーカー", u"Rear Left Speaker"},
    {u"audio-channel-rear-right", u"後方右のスピーカー", u"Rear Right Speaker"},
    {u"audio-channel-side-left", u"左側面のスピーカー", u"Side Left Speaker"},
    {u"audio-channel-side-right", u"右側面のスピーカー", u"Side Right Speaker"},
    {u"audio-test-signal", u"テスト信号", u"Test Signal"},
    {u"audio-volume-change", u"音量の変更", u"Volume Change"},
    {u"bell", u"ベル", u"Bell"},
    {u"camera-shutter", u"カメラのシャッター", u"Camera Shutter"},
    {u"complete", u"処理の完了", u"Task Complete"},
    {u"device-added", u"デバイスの接続", u"Device Connected"},
    {u"device-removed", u"デバイスの取り外し", u"Device Removed"},
    {u"dialog-error", u"エラーの知らせ", u"Error Alert"},
    {u"dialog-information", u"お知らせ", u"Information Alert"},
    {u"dialog-warning", u"警告の知らせ", u"Warning Alert"},
    {u"message-new-instant", u"インスタントメッセージの着信", u"Instant Message Received"},
    {u"message", u"メッセージの着信", u"Message Received"},
    {u"network-connectivity-established", u"ネットワークの接続", u"Network Connected"},
    {u"network-connectivity-lost", u"ネットワークの切断", u"Network Lost"},
    {u"phone-incoming-call", u"電話の着信", u"Incoming Call"},
    {u"phone-outgoing-busy", u"話し中", u"Busy Signal"},
    {u"phone-outgoing-calling", u"呼び出し中", u"Outgoing Call"},
    {u"power-plug", u"電源の接続", u"Power Connected"},
    {u"power-unplug", u"電源の切断", u"Power Disconnected"},
    {u"screen-capture", u"スクリーンショットの撮影", u"Screenshot Taken"},
    {u"service-login", u"ログイン", u"Logged In"},
    {u"service-logout", u"ログアウト", u"Logged Out"},
    {u"suspend-error", u"スリープの失敗", u"Suspend Failed"},
    {u"trash-empty", u"ゴミ箱を空にした", u"Trash Emptied"},
    {u"window-attention", u"ウインドウの呼びかけ", u"Window Needs Attention"},
    {u"window-question", u"問いかけ", u"Question Asked"},
};

} // namespace

QString notifyDelayLabel(double seconds)
{
    // Zero has its own wording. Any other value is filled into a form that localizedCount chooses
    // from the singular and plural English texts.
    if (seconds == 0)
        return localizedText(QStringLiteral("遅らせない"), QStringLiteral("No delay"));
    return Core::localizedCount(QStringLiteral("{0} 秒待つ"), QStringLiteral("Wait {0} second"),
                                QStringLiteral("Wait {0} seconds"), seconds);
}

QString idleThresholdLabel(double seconds)
{
    // Zero turns the idle check off, so it gets the "Off" wording instead of a count.
    if (seconds == 0)
        return localizedText(QStringLiteral("使わない"), QStringLiteral("Off"));
    return Core::localizedCount(QStringLiteral("{0} 秒止まったら"),
                                QStringLiteral("After {0} second of silence"),
                                QStringLiteral("After {0} seconds of silence"), seconds);
}

QString notificationSoundLabel(const QString &name)
{
    // A known sound file gets its localized label from the table.
    for (const SoundName &known : soundNames) {
        if (name == QStringView(known.file))
            return localizedText(QString::fromUtf16(known.ja), QString::fromUtf16(known.en));
    }
    // An unknown name is made readable: "my_alert-tone" becomes "my alert tone" after both
    // replacements, then "My alert tone" once its first letter is upper-cased.
    QString readable = name;
    readable.replace(QLatin1Char('-'), QLatin1Char(' '))
        .replace(QLatin1Char('_'), QLatin1Char(' '));
    // The guard keeps an empty name from indexing past the end; an empty label is returned as is.
    if (!readable.isEmpty())
        readable[0] = readable[0].toUpper();
    return readable;
}

QList<SettingsRow> notificationsTabRows(const QStringList &sounds)
{
    QList<SettingsRow> rows;
    const QStringList dependsOnTerminal{Settings::terminalEnabled.name()};
    SettingsRow notify = toggle({u"LLM の応答完了を通知する", u"Notify when an LLM responds"},
                                Settings::terminalNotifyEnabled);
    // The notification switch can be changed only while the terminal is enabled.
    notify.enabled = terminalOn;
    notify.dependsOn = dependsOnTerminal;
    rows.append(notify);
    // Shown only while the terminal is off, to explain why the rows below are disabled.
    SettingsRow where = help({u"通知を使うには、一般タブで「ターミナルを有効にする」をオンにして"
                              u"ください。",
                              u"To use notifications, turn on “Enable the terminal” in the "
                              u"General tab."});
    where.shown = [](const Core::UserDefaults &defaults) { return !terminalOn(defaults); };
    where.dependsOn = dependsOnTerminal;
    rows.append(where);
    // Each picker is disabled unless both the terminal and notifications are on, through
    // secondsPicker.
    rows.append(secondsPicker({u"通知を遅らせる", u"Delay Notification"},
                              Settings::terminalNotifyDelay, notifyDelayChoices, notifyDelayLabel));
    rows.append(secondsPicker({u"出力が止まったら知らせる", u"Notify When Output Stops"},
                              Settings::terminalNotifyIdleThreshold, idleThresholdChoices,
                              idleThresholdLabel));
    // Confirmation and completion have separate sounds, stored under two different settings.
    rows.append(soundPicker({u"確認を求められたとき", u"Waiting for confirmation"},
                            Settings::terminalNotifySound, sounds));
    rows.append(soundPicker({u"処理が終わったとき", u"Finished"}, Settings::terminalNotifyDoneSound,
                            sounds));
    SettingsRow pulse = toggle({u"未読アイコンを点滅させる", u"Pulse the unread icon"},
                               Settings::terminalPulseUnreadIcon);
    // The pulse toggle needs only the terminal, not the notification switch.
    pulse.enabled = terminalOn;
    pulse.dependsOn = dependsOnTerminal;
    rows.append(pulse);
    rows.append(help({u"Claude Code などが応答を返したときに、デスクトップの通知を出します。通知"
                      u"には、そのフォルダ名と何の確認かが出ます。クリックするとそのフォルダの"
                      u"ターミナルへ移動します。",
                      u"Posts a desktop notification when Claude Code or a similar tool "
                      u"responds. The notification shows the folder name and what is being "
                      u"asked. Clicking it takes you to that folder's terminal."}));
    rows.append(help({u"そのターミナルを画面に出して見ている間は、応答が目に入るので通知しません"
                      u"。ほかのアプリを使っている時・別のタブを見ている時・ターミナルを閉じて"
                      u"いる時は通知します。",
                      u"While that terminal is on screen in front of you, the response is "
                      u"already in view, so nothing is posted. You are notified whenever it is "
                      u"not: in another app, on another tab, or with the terminal closed."}));
    SettingsRow delay = help(
        {u"「通知を遅らせる」は、素のベルを受けてから通知を出すまでの待ち時間です。ベルは本文を"
         u"持たないので、{0} が画面から読み取り、描き終わるのを少し待ちます。Claude Code のよう"
         u"に本文つきの合図を送ってくる相手は待たずにすぐ鳴ります。",
         u"Delay Notification is how long to wait after a plain bell before notifying. A bell "
         u"carries no text, so {0} reads it off the screen and waits briefly for the screen to "
         u"finish drawing. Tools that send the text with the signal, such as Claude Code, "
         u"notify right away."});
    // The original text callable is kept and wrapped, so {0} is filled with the app's display name
    // after the paragraph has been looked up in the current language.
    delay.text = [paragraph = delay.text] {
        return Core::fillPlaceholders(paragraph(), {appDisplayName()});
    };
    rows.append(delay);
    rows.append(help(
        {u"「出力が止まったら知らせる」は、ベルも通知用の合図も出さないコマンドの受け皿です。"
         u"Codex の承認待ちや Gemini・Grok など、待たせていることを外へ知らせない相手でも、出力"
         u"が止まったのを合図に通知します。前景でプログラムが動いているときだけ判定するので、"
         u"シェルがプロンプトで待っているだけでは鳴りません。合図を出す相手（Claude Code 等）は"
         u"そちらが先に鳴るので、二重にはなりません。",
         u"Notify When Output Stops catches tools that send neither a bell nor a notification "
         u"signal. Codex waiting for approval, Gemini, Grok and others never announce that they "
         u"are waiting, so a pause in output is used as the signal instead. It only applies "
         u"while a program is running in the foreground, so a shell sitting at its prompt "
         u"never triggers it. Tools that do send a signal fire first, so you never get two "
         u"notifications."}));
    rows.append(help(
        {u"「確認を求められたとき」と「処理が終わったとき」は別の音にできます。Claude Code の"
         u"フック（~/.claude/hooks/tessaline-notify.sh）が種別を送ってくるので、確認と完了を聞き"
         u"分けられます。種別を送ってこないコマンドのベルは「確認」として鳴ります。",
         u"You can use different sounds for waiting for confirmation and finishing. A Claude "
         u"Code hook (~/.claude/hooks/tessaline-notify.sh) reports which one it is, so the two "
         u"are easy to tell apart. A plain bell from a tool that reports nothing is treated as "
         u"waiting for confirmation."}));
    return rows;
}

} // namespace App
