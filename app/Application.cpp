#include "Application.h"

#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPixmap>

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
    // Read as the PNGs they are: a reader left to find the format loads every image format
    // plugin to ask it first.
    QIcon icon;
    for (const QString& file :
         {QStringLiteral(":/veltrane-32.png"), QStringLiteral(":/veltrane.png")}) {
        QImageReader png(file, "png");
        png.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(png.read()));
    }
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
