#include "Application.h"
#include "Unit1.h"

#include <QScreen>
#include <QStyle>

namespace {

// Centres the window, frame included, on its screen. The frame is not known before the window
// is first shown, so the title bar's usual height stands in for it.
void centreOnScreen(QWidget& window) {
    const QRect available = window.screen()->availableGeometry();
    const int titleBar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QSize frame = window.size() + QSize(0, titleBar);
    window.move(available.center() - QPoint(frame.width() / 2, frame.height() / 2));
}

} // namespace

int main(int, char** argv) {
    // The tool takes no command-line options, not even the toolkit's own.
    int argc = 1;
    char* programOnly[] = {argv[0], nullptr};
    app::Application application(argc, programOnly);

    app::runGuarded([] {
        TForm1 form;
        app::runGuarded([&form] { form.FormCreate(&form); });
        centreOnScreen(form);
        form.show();
        QApplication::exec();
    });
    return 0;
}
