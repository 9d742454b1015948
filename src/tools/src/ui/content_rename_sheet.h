#pragma once

#include "core/localized_text.h"
#include "tools/content_rename_model.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace Tools::Ui {

class RenameProposalRow;

// The "Rename and File from Contents" sheet: the progress while the files are read,
// then the destination root, one row per proposal, the findings of the checks and the
// buttons. It only shows its model and hands the user's edits to it. Window-modal over
// the browser; deletes itself when closed.
class ContentRenameSheet : public QDialog
{
    Q_OBJECT
public:
    // Asks for another destination root starting at the given folder; empty: cancelled.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;

    ContentRenameSheet(QStringList targets, ContentRenameModel::Services services,
                       QWidget *parent = nullptr, FolderChooser chooseFolder = {});

    ContentRenameModel &model() { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void changeEvent(QEvent *event) override;

private:
    // Sets a text in the language of the moment, and again in each new one.
    void translate(std::function<void(const QString &)> set, Core::TextPair text);
    void retranslate();
    QWidget *makeHeader();
    QWidget *makeProgress();
    QWidget *makeReview();
    QWidget *makeRootRow();
    QWidget *makeFooter();
    void showProgress();
    void showProposals();
    void addRows(int from);
    void showIssues();
    void showSummary();
    void showRoot();
    void chooseRoot();
    void applyProposals();

    ContentRenameModel *m_model;
    FolderChooser m_chooseFolder;
    QStackedWidget *m_pages = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_progressText = nullptr;
    QLabel *m_rootPath = nullptr;
    QLabel *m_candidateCount = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QList<RenameProposalRow *> m_rowWidgets;
    QLabel *m_recognitionMissing = nullptr;
    QWidget *m_findings = nullptr;
    QLabel *m_summary = nullptr;
    QPushButton *m_renameButton = nullptr;
    QList<std::function<void()>> m_retranslations;
};

} // namespace Tools::Ui
