#pragma once

// Shared by the window tests: the log as lines, and reading a modal message box.

#include "Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTimer>

#include <memory>

inline const QStringList resetLines = {"==> Reload Default ConfigParameter !", "    OK!", ""};

inline QStringList logLines(const TForm1& form) {
    QStringList lines;
    for (QTextBlock b = form.Memo1->document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines;
}

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Reads and presses OK on the next modal message box once it is open, for as long as the
// returned watcher lives. Polls instead of waiting, since the box runs an event loop of its own
// inside the code that opened it.
[[nodiscard]] inline std::unique_ptr<QTimer> dismissNextBox(SeenBox& seen) {
    auto watcher = std::make_unique<QTimer>();
    QTimer* const poll = watcher.get();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = {box->windowTitle(), box->text(), box->icon(), {}};
        for (QAbstractButton* button : box->buttons())
            seen.buttons << button->text();
        box->button(QMessageBox::Ok)->click();
        poll->stop();
    });
    poll->start(10);
    return watcher;
}
