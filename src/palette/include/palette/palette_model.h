#pragma once

#include "palette/palette_command.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace Palette {

class PaletteUsageStore;

// The state behind one open palette: the typed query, the selection, the fixed command
// list of its owner, the folder results that arrive later and the move mode, in which
// the palette lists destination folders for the files being moved. It decides which
// entries show, in which order, and what Return, Ctrl+Return, the arrows and Escape
// do. Made anew each time the palette opens; main thread only.
class PaletteModel : public QObject
{
    Q_OBJECT
public:
    using FolderCompletion = std::function<void(const PaletteCommands &)>;
    // Asked with the trimmed query once it stayed unchanged for the search delay; it
    // answers through the completion on the main thread, possibly late.
    using FolderProvider = std::function<void(const QString &query, FolderCompletion)>;
    // Asked with the trimmed query whenever the list is made outside move mode; its
    // entry goes last.
    using FallbackProvider = std::function<std::optional<PaletteCommand>(const QString &query)>;

    static constexpr std::chrono::milliseconds defaultSearchDelay{200};

    PaletteModel(PaletteCommands staticCommands, FolderProvider folderProvider,
                 FallbackProvider fallbackProvider, PaletteUsageStore &usage,
                 QObject *parent = nullptr);
    ~PaletteModel() override;

    // Typing faster than this runs one folder search, for the last query.
    void setSearchDelay(std::chrono::milliseconds delay) { m_searchTimer.setInterval(delay); }

    QString query() const { return m_query; }
    // A changed query starts over: first entry selected, folder results dropped and a
    // new folder search scheduled.
    void setQuery(const QString &query);
    int selected() const { return m_selected; }
    void setSelected(int index);

    const PaletteCommands &results() const { return m_results; }
    std::optional<PaletteCommand> selectedCommand() const;
    const QList<QUrl> &movingFiles() const { return m_movingFiles; }
    bool isMoving() const { return !m_movingFiles.isEmpty(); }

    // +1 down, -1 up; wraps at both ends.
    void moveSelection(int step);
    // Return, a click on a row.
    void executeSelected();
    // Ctrl+Return.
    void executeSelectedSecondary();
    void beginMove(const QList<QUrl> &files);
    // Escape in move mode: back to the command list with an empty query.
    void reset();
    // The action of every "Move Here" entry.
    void performMove(const QUrl &folder);

    // Set by the view: closing the overlay (it may be called twice for one run of a
    // "Move Here" entry), moving files into a folder, and the files selected now.
    std::function<void()> onClose = [] {};
    std::function<void(const QList<QUrl> &files, const QUrl &folder)> onMove;
    std::function<QList<QUrl>()> onBeginMove = [] { return QList<QUrl>{}; };

    // Blank at both ends: the Unicode space separators (the ideographic space among
    // them) and tabs; line breaks stay.
    static QString trimmed(const QString &query);

Q_SIGNALS:
    void queryChanged();
    void selectedChanged();
    void resultsChanged();
    void movingFilesChanged();

private:
    void queryDidChange();
    void startFolderSearch();
    void refreshResults();
    PaletteCommands commandList() const;
    PaletteCommands moveList() const;
    bool matches(qsizetype staticIndex, const QString &foldedQuery) const;
    void setSelectedQuietly(int index);

    PaletteCommands m_staticCommands;
    QStringList m_foldedTitles;
    FolderProvider m_folderProvider;
    FallbackProvider m_fallbackProvider;
    PaletteUsageStore &m_usage;
    QString m_query;
    int m_selected = 0;
    PaletteCommands m_dynamicCommands;
    QList<QUrl> m_movingFiles;
    PaletteCommands m_results;
    QTimer m_searchTimer;
    // Counts query changes; a folder answer made for an earlier one is dropped even
    // when the text has come back to the same words.
    quint64 m_queryGeneration = 0;
};

} // namespace Palette
