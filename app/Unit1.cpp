#include "Unit1.h"

#include "AccessibleNames.h"
#include "Application.h"
#include "Fonts.h"
#include "FormBuilder.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "form/SettingsBinding.h"
#include "form/Texts.h"
#include "reader/HidLibrary.h"
#include "reader/ReaderBlockCommands.h"
#include "reader/ReaderConnection.h"
#include "reader/ReaderProtocol.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <string>

TForm1* Form1 = nullptr;

namespace {

constexpr QSize ClientSize(form::ClientSize.width, form::ClientSize.height);

// Builds every control inside a scroll area that fills the window, so that a window made
// smaller than its contents scrolls instead of squeezing them.
app::FormWidgets buildClientArea(QWidget* window) {
    window->setFont(app::windowFont());
    auto* const scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* const layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    auto* const client = new QWidget;
    client->setObjectName(QString::fromUtf8(form::WindowName) + "Client");
    client->setFixedSize(ClientSize);
    app::FormWidgets widgets = app::buildForm(client);
    app::nameControls(widgets);
    scroll->setWidget(client);
    return widgets;
}

} // namespace

TForm1::TForm1(QWidget* owner)
    : TForm1(form::WindowSeams{}, owner) {}

TForm1::TForm1(const form::WindowSeams& seams, QWidget* owner)
    : QWidget(owner, Qt::Window)
    , widgets_(buildClientArea(this))
    , Client(widgets_.root())
    , PageControlTrack(widgets_.control<QTabWidget>("PageControlTrack"))
    , Memo1(widgets_.control<QPlainTextEdit>("Memo1"))
    , ProgressBar1(widgets_.control<QProgressBar>("ProgressBar1"))
    , ButtonDefault(widgets_.control<QPushButton>("ButtonDefault"))
    , ButtonDownload(widgets_.control<QPushButton>("ButtonDownload"))
    , ButtonLoad(widgets_.control<QPushButton>("ButtonLoad"))
    , ButtonStop(widgets_.control<QPushButton>("ButtonStop"))
    , Timer2(new QTimer(this))
    , hidLibraryFile_(seams.hidLibraryFile)
    , pacer_(seams.clock) {
    Form1 = this;
    setObjectName(QString::fromUtf8(form::WindowName));
    setWindowTitle(QString::fromUtf8(form::text::WindowCaption));
    setBackgroundRole(QPalette::Button);
    resize(ClientSize);

    bindClick(ButtonDefault, &TForm1::ButtonDefaultClick);
    bindClick(ButtonDownload, &TForm1::ButtonDownloadClick);
    bindClick(ButtonLoad, &TForm1::ButtonLoadClick);
    bindClick(ButtonStop, &TForm1::ButtonStopClick);

    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(form::FocusDelay);
    connect(Timer2, &QTimer::timeout, this,
            [this] { app::runGuarded([this] { Timer2Timer(Timer2); }); });
    Timer2->start();

    try {
        ButtonDefaultClick(this);
    } catch (...) {
        Form1 = nullptr; // no destructor runs for a window whose constructor failed
        throw;
    }
}

void TForm1::bindClick(QPushButton* button, void (TForm1::*handler)(QObject*)) {
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { app::runGuarded([&] { (this->*handler)(button); }); });
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate(QObject*) {
    reader::HidLibrary = reader::LoadHidLibrary(hidLibraryFile_.c_str());
    if (!reader::HidLibrary) {
        QMessageBox box(QMessageBox::Information, QString::fromUtf8(form::text::InformationTitle),
                        QString::fromUtf8(form::text::MissingHidLibrary), QMessageBox::Ok);
        box.exec();
    }
}

void TForm1::FormClose(QObject*) {
    reader::ReleaseHidLibrary();
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose(this);
    QWidget::closeEvent(event);
}

void TForm1::Timer2Timer(QObject*) {
    // Before the window is shown this only makes the log the window's focus widget, which it
    // becomes the moment the window is shown and activated.
    Memo1->setFocus();
    Timer2->stop();
}

void TForm1::ButtonStopClick(QObject*) {
    Memo1->clear();
    Memo1->setFocus();
}

void TForm1::ButtonSetBuffClick(QObject*) {
    config::encodeSettings(form::readSettings(controls_), config::ConfigBuffer);
}

void TForm1::ButtonGetBuffClick(QObject*) {
    form::showSettings(controls_, config::decodeSettings(config::ConfigBuffer));
}

void TForm1::ButtonDefaultClick(QObject* Sender) {
    config::ConfigBuffer = config::DefaultConfig;
    ButtonGetBuffClick(Sender);
    for (const std::string_view line : form::text::ResetLines)
        appendLog(line);
}

void TForm1::ButtonDownloadClick(QObject* Sender) {
    ButtonSetBuffClick(Sender);
    // Locks the reader before any command reaches it and keeps a reconnect on that reader; a
    // reader that another program holds makes the download fail like any other failure.
    const reader::ReaderSession session;
    reader::ReaderBlockCommands commands;
    // finished() has logged the outcome; nothing else depends on it.
    static_cast<void>(transfer::downloadImage(config::ConfigBuffer, commands, pacer_, *this));
}

void TForm1::ButtonLoadClick(QObject*) {
    const reader::ReaderSession session;
    reader::ReaderBlockCommands commands;
    static_cast<void>(transfer::loadImage(config::ConfigBuffer, commands, pacer_, *this));
}

void TForm1::appendLog(std::string_view line) {
    Memo1->appendPlainText(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    // The newest line is the one the operator waits for, wherever the log was scrolled to.
    Memo1->moveCursor(QTextCursor::End);
    Memo1->ensureCursorVisible();
}

void TForm1::showProgress() {
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    // The window processes no events during a transfer; paint the bar now.
    ProgressBar1->repaint();
}

void TForm1::stepProgress() {
    ProgressBar1->setValue(ProgressBar1->value() + form::ProgressStep);
    ProgressBar1->repaint();
}

void TForm1::hideProgress() {
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
}

void TForm1::started(transfer::TransferKind kind) {
    pacer_.restart();
    showProgress();
    appendLog(kind == transfer::TransferKind::Download ? form::text::DownloadHeader
                                                       : form::text::LoadHeader);
}

void TForm1::stepDone(std::size_t) {
    stepProgress();
}

// The log tells only whether the whole transfer went through, never which command failed or why.
void TForm1::finished(transfer::TransferKind kind, const transfer::TransferOutcome& outcome) {
    if (outcome.succeeded()) {
        appendLog(form::text::TransferOk);
        if (kind == transfer::TransferKind::Load)
            ButtonGetBuffClick(this);
    } else {
        pacer_.pauseAfterFailure();
        appendLog(form::text::TransferError);
    }
    appendLog(form::text::GroupEnd);
    hideProgress();
}
