#pragma once

#include <QApplication>

#include <exception>

namespace app {

// The standard error box: error icon, one OK button, the application's name as caption.
void showErrorBox(const QString& message);

// The message of an exception in flight; empty for a thrown object that is not an exception.
QString currentExceptionMessage(const std::exception_ptr& error);

// Runs an event handler; an exception that escapes it is shown in the error box, so that it
// never unwinds through Qt's own code.
template <typename Handler> void runGuarded(Handler&& handler) {
    try {
        handler();
    } catch (...) {
        showErrorBox(currentExceptionMessage(std::current_exception()));
    }
}

// Qt does not let exceptions cross its event loop: one that escapes an event handler is caught
// where the event is handed out, shown in the error box, and the loop goes on. The window's
// own handlers are guarded where they are connected; this is the backstop for the rest.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace app
