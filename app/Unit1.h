#pragma once

#include "transfer/Transfer.h"

#include <QWidget>

#include <chrono>
#include <string>

class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

// The main window: every setting of the reader, the log, and the transfer buttons.
// Controls are found by their object names; the members below are the ones the handlers use.
class TForm1 : public QWidget, private transfer::TransferView {
public:
    explicit TForm1(QWidget* owner = nullptr);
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

    // The HID library's file, given to the dynamic loader as it stands.
    virtual const char* hidLibraryFile() const;

private:
    // Connects a button's click to a handler, with the button as sender.
    void bindClick(QPushButton* button, void (TForm1::*handler)(QObject*));

    void appendLog(const std::string& line) override;
    void showProgress() override;
    void stepProgress() override;
    void hideProgress() override;
    // Blocks the window on purpose: a transfer runs to its end before any other input.
    void pause(std::chrono::milliseconds duration) override;
    void imageLoaded() override;
};

// The one main window, valid while it exists.
extern TForm1* Form1;
