#pragma once

#include "BoundControls.h"
#include "FormWidgets.h"

#include "form/WindowFlow.h"
#include "form/WindowSeams.h"
#include "form/WindowView.h"

#include <QWidget>

#include <string_view>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

// The main window: every setting of the reader, the log, and the transfer buttons, as Qt shows
// them. What the handlers do is form::WindowFlow's; this class is its view. The members below
// are the controls the handlers use.
class TForm1 : public QWidget, private form::WindowView {
    // Built first: every control of the window, by its row of the layout.
    const app::FormWidgets widgets_;
    app::BoundControls controls_{widgets_};

public:
    explicit TForm1(QWidget* owner = nullptr);
    // With the clock of its pauses and the HID library's file given.
    explicit TForm1(const form::WindowSeams& seams, QWidget* owner = nullptr);
    ~TForm1() override;

    // Event handlers; the sender is ignored.
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    void Timer2Timer(QObject* Sender);
    void ButtonDefaultClick(QObject* Sender);
    void ButtonDownloadClick(QObject* Sender);
    void ButtonLoadClick(QObject* Sender);
    void ButtonStopClick(QObject* Sender);
    void ButtonSetBuffClick(QObject* Sender);
    void ButtonGetBuffClick(QObject* Sender);

    QWidget* const Client; // the fixed-size client area inside the scroll area
    QTabWidget* const PageControlTrack;
    QPlainTextEdit* const Memo1;
    QProgressBar* const ProgressBar1;
    QPushButton* const ButtonDefault;
    QPushButton* const ButtonDownload;
    QPushButton* const ButtonLoad;
    QPushButton* const ButtonStop;
    QTimer* const Timer2;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Connects a button's click to a handler, with the button as sender.
    void bindClick(QPushButton* button, void (TForm1::*handler)(QObject*));

    // The view that the flow drives.
    void appendLogLine(std::string_view line) override;
    void clearLog() override;
    void focusLog() override;
    void showProgress() override;
    void stepProgress() override;
    void hideProgress() override;
    void showSettings(const config::Settings& settings) override;
    config::Settings readSettings() override;
    void showInformation(std::string_view title, std::string_view text) override;

    form::WindowFlow flow_;
};

// The one main window, valid while it exists.
extern TForm1* Form1;
