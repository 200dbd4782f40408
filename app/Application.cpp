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
    setWindowIcon(QIcon(QStringLiteral(":/veltrane.png")));
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showErrorBox(currentExceptionMessage(std::current_exception()));
        return false;
    }
}

} // namespace app
