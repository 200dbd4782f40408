#include "Application.h"

#include "WindowIcon.h"

#include <QIcon>
#include <QImage>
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
    QIcon icon;
    for (const IconRender& render : windowIconRenders()) {
        // Already in the pixmaps' own format: nothing is decoded or converted.
        icon.addPixmap(
            QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(render.pixels), render.size,
                                      render.size, QImage::Format_ARGB32_Premultiplied)));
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
