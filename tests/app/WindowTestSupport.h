#pragma once

// Shared by the window tests: the log as lines, reading a modal message box, and the window
// with its pauses recorded for the transfer tests.

#include "Unit1.h"

#include "form/Clock.h"
#include "form/WindowSeams.h"
#include "reader/HidLibrary.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStringList>
#include <QTextBlock>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

inline const QStringList resetLines = {"==> Reload Default ConfigParameter !", "    OK!", ""};

inline const QString downloadHeader = "==> Download ConfigParameter To Reader...";
inline const QString loadHeader = "==>Load ConfigParameter From Reader...";
inline const QString ok = "     OK!";
inline const QString error = "     Error!";

struct Pause {
    std::chrono::milliseconds duration;
    bool barShown;
    int barValue;
    friend bool operator==(const Pause&, const Pause&) = default;
};

// A clock on which no time passes but in holds: each hold is recorded, with the progress bar as it
// stood, and ends at once.
class PauseRecorder final : public form::Clock {
public:
    std::vector<Pause> pauses;
    // Runs at each pause once it is recorded, with its index from 0: where a test changes the
    // simulated bus in the middle of a transfer.
    std::function<void(std::size_t)> atPause;
    const QProgressBar* bar = nullptr;

    TimePoint now() override { return now_; }
    void holdUntil(TimePoint end) override {
        pauses.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(end - now_),
                          bar->isVisible(), bar->value()});
        now_ = end;
        if (atPause)
            atPause(pauses.size() - 1);
    }

private:
    TimePoint now_{};
};

// Made before the window, which is given its clock.
struct RecordedPauses {
    PauseRecorder recorder;
};

// The window as the program shows it, but its pauses are recorded instead of slept.
class TestForm : private RecordedPauses, public TForm1 {
public:
    explicit TestForm(const char* libraryFile = reader::HidLibraryFile)
        : TForm1(form::WindowSeams{recorder, libraryFile}) {
        recorder.bar = ProgressBar1;
    }
    std::vector<Pause>& pauses = recorder.pauses;
    std::function<void(std::size_t)>& atPause = recorder.atPause;
};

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
