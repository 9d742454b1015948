/*
 * Turns failed file operations into text for the user, each phrase given in Japanese and English
 * to the localizing helpers. failureReason maps an error code to a short reason. itemFailureReason
 * adds which entry inside a folder failed, and whether a move kept its source. failureReport joins
 * these into a one-line summary and a details block with one line per failed item. The summary
 * uses shortened names and the details use whole ones.
 */
#include "core/failure_text.h"

#include "core/isolated_text.h"
#include "core/localized_text.h"

#include <QStringList>

#include <cerrno>

namespace Core {

namespace {

// The last segment of the path, whole, isolated for mixed-direction text; a path ending in '/'
// gives an empty name.
QString nameOf(const QString &path)
{
    return isolatedText(path.section(QLatin1Char('/'), -1));
}

// The status bar's one line: a long name is shortened there, and whole in the details.
QString shortNameOf(const QString &path)
{
    return isolatedText(shortenedName(path.section(QLatin1Char('/'), -1)));
}

// Summary for exactly one failed item: the name fills {0} and the reason fills {1}. The empty
// return is reached only by a value outside the enum.
QString oneFailed(FailedAct act, const QString &name, const QString &why)
{
    switch (act) {
    case FailedAct::Copy:
        return localizedText(QStringLiteral("「{0}」をコピーできませんでした: {1}。"),
                             QStringLiteral("Could not copy “{0}”: {1}."), name, why);
    case FailedAct::Move:
        return localizedText(QStringLiteral("「{0}」を移動できませんでした: {1}。"),
                             QStringLiteral("Could not move “{0}”: {1}."), name, why);
    case FailedAct::Trash:
        return localizedText(QStringLiteral("「{0}」をゴミ箱に入れられませんでした: {1}。"),
                             QStringLiteral("Could not move “{0}” to the Trash: {1}."), name, why);
    case FailedAct::Delete:
        return localizedText(QStringLiteral("「{0}」を削除できませんでした: {1}。"),
                             QStringLiteral("Could not delete “{0}”: {1}."), name, why);
    case FailedAct::Rename:
        return localizedText(QStringLiteral("「{0}」の名前を変更できませんでした: {1}。"),
                             QStringLiteral("Could not rename “{0}”: {1}."), name, why);
    case FailedAct::PutBack:
        return localizedText(QStringLiteral("「{0}」を元の場所に戻せませんでした: {1}。"),
                             QStringLiteral("Could not put back “{0}”: {1}."), name, why);
    }
    return {};
}

// Summary for several failures: the English text has a singular and a plural form and the Japanese
// one form, with count filling {0}.
QString severalFailed(FailedAct act, qsizetype count)
{
    switch (act) {
    case FailedAct::Copy:
        return localizedCount(QStringLiteral("{0} 項目をコピーできませんでした。"),
                              QStringLiteral("Could not copy {0} item."),
                              QStringLiteral("Could not copy {0} items."), count);
    case FailedAct::Move:
        return localizedCount(QStringLiteral("{0} 項目を移動できませんでした。"),
                              QStringLiteral("Could not move {0} item."),
                              QStringLiteral("Could not move {0} items."), count);
    case FailedAct::Trash:
        return localizedCount(QStringLiteral("{0} 項目をゴミ箱に入れられませんでした。"),
                              QStringLiteral("Could not move {0} item to the Trash."),
                              QStringLiteral("Could not move {0} items to the Trash."), count);
    case FailedAct::Delete:
        return localizedCount(QStringLiteral("{0} 項目を削除できませんでした。"),
                              QStringLiteral("Could not delete {0} item."),
                              QStringLiteral("Could not delete {0} items."), count);
    case FailedAct::Rename:
        return localizedCount(QStringLiteral("{0} 項目の名前を変更できませんでした。"),
                              QStringLiteral("Could not rename {0} item."),
                              QStringLiteral("Could not rename {0} items."), count);
    case FailedAct::PutBack:
        return localizedCount(QStringLiteral("{0} 項目を元の場所に戻せませんでした。"),
                              QStringLiteral("Could not put back {0} item."),
                              QStringLiteral("Could not put back {0} items."), count);
    }
    return {};
}

} // namespace

// Codes with a phrase of their own return it. EINVAL and ENOTSUP get one only in their special
// case and otherwise break out, as any unlisted code does. Those fall back to the system's text
// for the code, or, when the code is 0, to the error's own message as it stands.
QString failureReason(FailedAct act, const Platform::Error &error)
{
    switch (error.code) {
    // Out of space and over quota read alike to the user.
    case ENOSPC:
    case EDQUOT:
        return localizedText(QStringLiteral("ディスクがいっぱいです"),
                             QStringLiteral("the disk is full"));
    case EFBIG:
        return localizedText(
            QStringLiteral("このディスクかファイルサイズの上限には大きすぎます"),
            QStringLiteral("it is too large for this disk or the file size limit"));
    case EACCES:
    case EPERM:
        return localizedText(QStringLiteral("アクセス権がありません"),
                             QStringLiteral("you do not have permission"));
    case ENAMETOOLONG:
        return localizedText(QStringLiteral("名前が長すぎます"),
                             QStringLiteral("the name is too long"));
    case EROFS:
        return localizedText(QStringLiteral("ディスクが読み出し専用です"),
                             QStringLiteral("its disk is read-only"));
    case EXDEV:
        return localizedText(QStringLiteral("ディスクをまたいで移動できません"),
                             QStringLiteral("it cannot go across disks"));
    case EEXIST:
        return localizedText(QStringLiteral("同じ名前の項目がすでにあります"),
                             QStringLiteral("an item of that name is there already"));
    case ENOENT:
        // Putting back finds the entry gone (or another item under its name), or the
        // folder it came from gone.
        if (act == FailedAct::PutBack)
            return localizedText(
                QStringLiteral("ゴミ箱の項目か元のフォルダがもうありません"),
                QStringLiteral("the item in the Trash or its former folder is gone"));
        return localizedText(QStringLiteral("項目がもうありません"),
                             QStringLiteral("it no longer exists"));
    case EBUSY:
    case ENOTEMPTY:
    case ESTALE:
        return localizedText(QStringLiteral("使用中か、途中で変更されました"),
                             QStringLiteral("it is in use or changed meanwhile"));
    case EINVAL:
        // Only the into-itself case, recognised by its message, is worded here; any other EINVAL
        // gets the system's text.
        if (error.message == ItemFailure::intoItselfMessage())
            return localizedText(QStringLiteral("フォルダをそれ自身の中にはコピーできません"),
                                 QStringLiteral("a folder cannot be copied into itself"));
        break;
    case ENOTSUP:
        // Only a trash attempt reads this as a missing Trash; other acts get the system's text.
        if (act == FailedAct::Trash)
            return localizedText(QStringLiteral("このディスクには使えるゴミ箱がありません"),
                                 QStringLiteral("its disk has no Trash that can be used"));
        break;
    default:
        break;
    }
    if (error.code != 0)
        return Platform::systemErrorText(error.code);
    return error.message;
}

// Chooses whether an inner entry's name is shortened or kept whole in itemFailureReason.
enum class NameLength
{
    Short, // the status bar's one line
    Whole  // the details
};

// Where inside a folder it failed, as a path below the folder; empty when the item itself
// failed. Only an entry of the item's own is named: never one on the destination's side.
static QString failedEntryOf(const ItemFailure &failure)
{
    // Example: path "/a/b" and entry "/a/b/c/d" give folder "/a/b/" and the result "c/d". An entry
    // "/a/bc" does not start with "/a/b/", so a sibling sharing the prefix is never taken as
    // inside. An entry equal to "/a/b/" names the item itself and gives empty.
    const QString folder =
        failure.path.endsWith(QLatin1Char('/')) ? failure.path : failure.path + u'/';
    if (!failure.entry.startsWith(folder) || failure.entry.size() == folder.size())
        return {};
    return failure.entry.mid(folder.size());
}

// Why one item failed. A folder says which of its entries stopped it, or the user is left
// to search the whole folder for the one file that cannot be read. A move that made its
// copy but kept its source says so, since the item is now in both places and the copy is
// whole: neither is to be mistaken for a leftover.
static QString itemFailureReason(FailedAct act, const ItemFailure &failure, NameLength length)
{
    // The plain reason comes first; the steps below only wrap it.
    QString why = failureReason(act, failure.error);
    // Example: an entry "c/d" and reason R give "“c/d” inside it: R", with the entry shortened for
    // the status bar.
    if (const QString entry = failedEntryOf(failure); !entry.isEmpty())
        why = localizedText(
            QStringLiteral("中の「{0}」: {1}"), QStringLiteral("“{0}” inside it: {1}"),
            isolatedText(length == NameLength::Short ? shortenedName(entry) : entry), why);
    // Only a move whose copy completed sets sourceKept; then the reason so far sits inside the
    // parentheses.
    if (!failure.sourceKept)
        return why;
    return localizedText(
        QStringLiteral("移動先へのコピーは完了しましたが、元の項目を削除できませんでした（{0}）"),
        QStringLiteral("it was copied whole, but the original could not be removed ({0})"), why);
}

// No failures give an empty report.
FailureReport failureReport(FailedAct act, const QList<ItemFailure> &failures)
{
    if (failures.isEmpty())
        return {};
    QStringList lines;
    // Each details line pairs the item's whole name with its whole-length reason, in the order of
    // the failures.
    for (const ItemFailure &failure : failures)
        lines.append(localizedText(QStringLiteral("「{0}」: {1}"), QStringLiteral("“{0}”: {1}"),
                                   nameOf(failure.path),
                                   itemFailureReason(act, failure, NameLength::Whole)));
    // first is read only when there is exactly one failure; more than one gives a count alone.
    const ItemFailure &first = failures.first();
    const QString summary = failures.size() == 1
                                ? oneFailed(act, shortNameOf(first.path),
                                            itemFailureReason(act, first, NameLength::Short))
                                : severalFailed(act, failures.size());
    // Summary first, then the details lines joined by newlines, with no trailing newline.
    return {summary, lines.join(QLatin1Char('\n'))};
}

} // namespace Core
