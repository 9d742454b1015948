#pragma once

class QWidget;

namespace App {
struct QuitQuestion;
}
namespace Core {
class UserDefaults;
}

namespace Window::Ui {

// Asks the question over `over` (or on its own without a window): true when the user
// chose Quit. "Don't ask again" ticked with Quit stops the question for good; with
// Cancel it changes nothing. The object name "quitQuestion" lets tests find it.
bool askToQuit(QWidget *over, const App::QuitQuestion &question, Core::UserDefaults &defaults);

} // namespace Window::Ui
