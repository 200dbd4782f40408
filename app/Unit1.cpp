#include "Unit1.h"

#include "AccessibleNames.h"
#include "Application.h"
#include "Fonts.h"
#include "FormBuilder.h"
#include "QtText.h"

#include "form/SettingsBinding.h"
#include "form/Texts.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

TForm1* Form1 = nullptr;

namespace {

constexpr QSize ClientSize(form::ClientSize.width, form::ClientSize.height);

using app::qText;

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
    client->setObjectName(qText(form::WindowName) + "Client");
    client->setFixedSize(ClientSize);
    // In the scroll area before the controls are made: each control then takes the window's
    // font once, as it is made, instead of again for all of them when the client moves in.
    scroll->setWidget(client);
    app::FormWidgets widgets = app::buildForm(client);
    app::nameControls(widgets);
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
    , flow_(*this, seams) {
    Form1 = this;
    setObjectName(qText(form::WindowName));
    setWindowTitle(qText(form::text::WindowCaption));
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
    flow_.bindHidLibrary();
}

void TForm1::FormClose(QObject*) {
    flow_.releaseHidLibrary();
}

void TForm1::closeEvent(QCloseEvent* event) {
    FormClose(this);
    QWidget::closeEvent(event);
}

void TForm1::Timer2Timer(QObject*) {
    // Before the window is shown this only makes the log the window's focus widget, which it
    // becomes the moment the window is shown and activated.
    focusLog();
    Timer2->stop();
}

void TForm1::ButtonStopClick(QObject*) {
    flow_.clear();
}

void TForm1::ButtonSetBuffClick(QObject*) {
    flow_.encode();
}

void TForm1::ButtonGetBuffClick(QObject*) {
    flow_.decode();
}

void TForm1::ButtonDefaultClick(QObject*) {
    flow_.resetToDefaults();
}

void TForm1::ButtonDownloadClick(QObject*) {
    flow_.download();
}

void TForm1::ButtonLoadClick(QObject*) {
    flow_.load();
}

void TForm1::appendLogLine(std::string_view line) {
    Memo1->appendPlainText(qText(line));
    // The newest line is the one the operator waits for, wherever the log was scrolled to.
    Memo1->moveCursor(QTextCursor::End);
    Memo1->ensureCursorVisible();
}

void TForm1::clearLog() {
    Memo1->clear();
}

void TForm1::focusLog() {
    Memo1->setFocus();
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

void TForm1::showSettings(const config::Settings& settings) {
    form::showSettings(controls_, settings);
}

config::Settings TForm1::readSettings() {
    return form::readSettings(controls_);
}

void TForm1::showInformation(std::string_view title, std::string_view text) {
    QMessageBox box(QMessageBox::Information, qText(title), qText(text), QMessageBox::Ok);
    box.exec();
}
