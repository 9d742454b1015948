#pragma once

#include "browser/browser_presentations.h"
#include "tools/git_actions.h"

class QDialog;
class QWidget;

namespace Tools {

// The sheet in which the user writes a commit message; `onCommit` gets the message as
// typed and the "Stage all changes" choice when Commit is pressed. It deletes itself
// when closed.
QDialog *makeCommitSheet(QWidget *parent,
                         std::function<void(const QString &message, bool stageAll)> onCommit);

// Shows the commit sheet over the browser; its Commit button starts the commit in the
// working tree the browser's Git model knows and closes the sheet without waiting.
Browser::Presenter commitPresenter(GitActionServices services);

} // namespace Tools
