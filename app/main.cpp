#include "Application.h"
#include "Unit1.h"

#include <QScreen>
#include <QStyle>

int main(int, char** argv) {
    // The tool takes no command-line options, not even the toolkit's own.
    int argc = 1;
    char* programOnly[] = {argv[0], nullptr};
    app::Application application(argc, programOnly);

    try {
        TForm1 form;
        try {
            form.FormCreate(&form);
        } catch (...) {
            app::showErrorBox(app::currentExceptionMessage(std::current_exception()));
        }
        form.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, form.size(),
                                             form.screen()->availableGeometry()));
        form.show();
        application.exec();
    } catch (...) {
        app::showErrorBox(app::currentExceptionMessage(std::current_exception()));
    }
    return 0;
}
