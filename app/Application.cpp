#include "Application.h"

#include <QIcon>
#include <QMessageBox>

namespace app {

void showErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), message,
                    QMessageBox::Ok);
    box.exec();
}

QString currentExceptionMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return {};
    }
}

Application::Application(int& argc, char** argv)
    : QApplication(argc, argv) {
    QIcon icon(QStringLiteral(":/veltrane-32.png"));
    icon.addFile(QStringLiteral(":/veltrane.png"));
    setWindowIcon(icon);
    // Desktops match the running window to its desktop entry, and so to its icon, by this id.
    setDesktopFileName(QStringLiteral("org.veltrane.Veltrane"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    runGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

} // namespace app
