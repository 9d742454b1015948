// The batch-rename sheet's live preview of 10,000 names while a regular-expression rule
// is typed, one keystroke at a time: the time from a changed field to every new name,
// against a frame (16 ms). Beside it, the same replacements with Qt's own regular
// expressions (PCRE2) on the same names and keystrokes in the same thread, rounds
// alternating, for scale.

#include "tools/batch_rename_model.h"

#include "../support/bench_rounds.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cstdio>
#include <vector>

namespace {

// Synthetic names built for the preview; also printed in the summary line.
constexpr int nameCount = 10000;
// Compared with the slowest single keystroke over all rounds, not the median.
constexpr double frameMs = 16.0;

QList<Core::FileItem> syntheticItems()
{
    // A fixed seed makes every run build the same 10,000 names.
    QRandomGenerator random(20261213);
    const QStringList stems{QStringLiteral("IMG_"),  QStringLiteral("Report "),
                            QStringLiteral("写真 "), QStringLiteral("résumé_v"),
                            QStringLiteral("scan-"), QStringLiteral("Meeting notes ")};
    // The empty extension gives names with no dot at all; ".tar.gz" gives two dots, and
    // peerPreview keeps only ".gz" as the extension.
    const QStringList extensions{QStringLiteral(".jpg"),
                                 QStringLiteral(".pdf"),
                                 QStringLiteral(".png"),
                                 QStringLiteral(".docx"),
                                 QString(),
                                 QStringLiteral(".tar.gz")};
    QList<Core::FileItem> items;
    items.reserve(nameCount);
    for (int i = 0; i < nameCount; ++i) {
        Core::FileItem::Fields f;
        // Stem, a number padded to five digits and an extension: 42 with "IMG_" and ".jpg" gives
        // "IMG_00042.jpg".
        f.fileName = stems[random.bounded(int(stems.size()))] +
                     QString::number(random.bounded(100000)).rightJustified(5, u'0') +
                     extensions[random.bounded(int(extensions.size()))];
        f.name = f.fileName;
        f.path = QStringLiteral("/bench/") + f.fileName;
        items.append(Core::FileItem(f));
    }
    return items;
}

// What the user has typed after each keystroke: the pattern letter by letter, then the
// replacement.
struct Keystroke
{
    QString pattern;
    QString replacement;
};

// "(\d+)" is five characters and "No. $1" six, so this yields 11 keystrokes: five growing patterns
// with an empty replacement, then six growing replacements on the full pattern.
std::vector<Keystroke> keystrokes()
{
    const QString pattern = QStringLiteral("(\\d+)");
    const QString replacement = QStringLiteral("No. $1");
    std::vector<Keystroke> typed;
    for (qsizetype n = 1; n <= pattern.size(); ++n)
        typed.push_back({pattern.left(n), QString()});
    for (qsizetype n = 1; n <= replacement.size(); ++n)
        typed.push_back({pattern, replacement.left(n)});
    return typed;
}

// Qt's regular expressions doing the same: each stem's matches replaced, the extension
// kept, an empty result keeping the old stem. Group references become "\1".
void peerPreview(const QStringList &names, const Keystroke &k)
{
    // The first four patterns, such as "(" or "(\d+", leave the group open, so they are not valid.
    const QRegularExpression expression(k.pattern);
    // An invalid pattern costs only its parse; no name is touched.
    if (!expression.isValid())
        return;
    QString replacement = k.replacement;
    // Every "$" becomes a backslash, so "No. $1" becomes "No. \1".
    replacement.replace(QStringLiteral("$"), QStringLiteral("\\"));
    QStringList renamed;
    renamed.reserve(names.size());
    for (const QString &name : names) {
        const qsizetype dot = name.lastIndexOf(u'.');
        // dot > 0 keeps a leading-dot name whole, and a trailing dot is not an extension either.
        const bool hasExtension = dot > 0 && dot < name.size() - 1;
        const QString old = hasExtension ? name.left(dot) : name;
        QString stem = old;
        // Applies every match in the stem, so "IMG_00042" becomes "IMG_No. 00042", or "IMG_" while
        // the replacement is still empty.
        stem.replace(expression, replacement);
        // A stem made only of digits would vanish under an empty replacement, so the old stem
        // stays.
        if (stem.isEmpty())
            stem = old;
        renamed.append(hasExtension ? stem + name.mid(dot) : stem);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Both sides work on the same fileName strings.
    const QList<Core::FileItem> items = syntheticItems();
    QStringList names;
    for (const Core::FileItem &item : items)
        names.append(item.fileName());
    const std::vector<Keystroke> typed = keystrokes();

    std::vector<double> ourKeystrokes;
    std::vector<double> peerKeystrokes;
    const auto ours = [&] {
        // The model is built before the round's clock starts, so its construction is not timed.
        Tools::BatchRenameModel model(items);
        model.setMode(Tools::BatchRenameMode::Regex);
        QElapsedTimer whole;
        whole.start();
        for (const Keystroke &k : typed) {
            QElapsedTimer timer;
            timer.start();
            // Both setters run inside the keystroke timer, as a changed field would trigger them.
            model.setPattern(k.pattern);
            model.setReplacementTemplate(k.replacement);
            // Samples gather across all ten rounds, giving 110 per side.
            ourKeystrokes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        // Each round reports its mean milliseconds per keystroke, which alternate pairs with the
        // peer's.
        return double(whole.nsecsElapsed()) / 1e6 / double(typed.size());
    };
    const auto peer = [&] {
        QElapsedTimer whole;
        whole.start();
        for (const Keystroke &k : typed) {
            QElapsedTimer timer;
            timer.start();
            peerPreview(names, k);
            peerKeystrokes.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        return double(whole.nsecsElapsed()) / 1e6 / double(typed.size());
    };
    const Bench::LoadSpan load;
    // Ten rounds, alternating ours and the peer in one thread.
    const Bench::Pairs rounds = Bench::alternate(10, ours, peer);

    // Spreads cover every keystroke of every round, so the maximum is the worst single keystroke.
    const Bench::Spread ourSpread = Bench::spreadOf(ourKeystrokes);
    const Bench::Spread peerSpread = Bench::spreadOf(peerKeystrokes);
    std::printf("batch rename preview, %d names, regular expression typed in %zu keystrokes, "
                "%zu rounds, one thread, %d processor(s) as given; %s\n",
                nameCount, typed.size(), rounds.a.size(), Bench::processorsNow(),
                load.text().constData());
    std::printf("  ours (ICU), ms per keystroke  min / median / max: %s   frame budget %.0f ms: "
                "%s\n",
                Bench::spreadText(ourSpread).constData(), frameMs,
                ourSpread.max <= frameMs ? "met" : "missed");
    std::printf("  QRegularExpression, same work:  min / median / max: %s\n",
                Bench::spreadText(peerSpread).constData());
    // The per-round ratio of mean keystroke times, ours over the peer's.
    std::printf(
        "  ours / QRegularExpression per round (mean keystroke): %s (for scale; the goal is "
        "the frame budget)\n",
        Bench::spreadText(rounds.ratio()).constData());
    return 0;
}
