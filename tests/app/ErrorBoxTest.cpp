// The application object: its window icon, and an exception that escapes an event handler is
// shown in an error box and the loop goes on.
#include "Application.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <stdexcept>

namespace {

// Thrower is a QObject whose handler for a User event throws a copy of the stored value, so a test
// can make an exception escape an event handler at will.
template <typename Thrown> class Thrower : public QObject {
public:
    explicit Thrower(Thrown thrown)
        : thrown_(std::move(thrown)) {}
    // Counts the User events that reached the handler; it is raised before the throw, so each
    // attempt counts even though none returns normally.
    int handled = 0;

protected:
    bool event(QEvent* event) override {
        // Any other event goes to QObject as usual, so only the posted User event throws.
        if (event->type() != QEvent::User)
            return QObject::event(event);
        ++handled;
        throw thrown_;
    }

private:
    Thrown thrown_;
};

} // namespace

class ErrorBoxTest : public QObject {
    Q_OBJECT

private slots:
    void windowIconHasBothRenders() {
        // Expects exactly the 32 and 256 pixel renders, in that order.
        QCOMPARE(QGuiApplication::windowIcon().availableSizes(),
                 (QList<QSize>{QSize(32, 32), QSize(256, 256)}));
    }

    void exceptionFromAHandlerIsShownAndTheLoopGoesOn() {
        Thrower<std::runtime_error> thrower(std::runtime_error("the reader went away"));
        SeenBox seen;
        const auto watcher = dismissNextBox(seen);
        // Posted, not sent, so the throw happens inside the event loop that QTRY_COMPARE spins.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(seen.text, QString("the reader went away"));
        QCOMPARE(seen.title, QGuiApplication::applicationDisplayName());
        QCOMPARE(seen.icon, QMessageBox::Critical);
        QCOMPARE(seen.buttons, QStringList({"OK"}));

        // The loop still hands out events.
        const auto again = dismissNextBox(seen);
        // A second event reaching the handler, making handled 2, shows that the loop went on after
        // the first throw; again dismisses the second box.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(thrower.handled, 2);
    }

    void otherThrownObjectsShowAnEmptyMessage() {
        Thrower<int> thrower(42);
        // It starts with no icon, so the Critical check below holds only once a box has filled
        // seen in.
        SeenBox seen{"", "not shown yet", QMessageBox::NoIcon, {}};
        const auto watcher = dismissNextBox(seen);
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QTRY_COMPARE(seen.text, QString());
        QCOMPARE(seen.icon, QMessageBox::Critical);
    }
};

int main(int argc, char** argv) {
    // The application is built here instead of by QTEST_MAIN, so the event loop under test is
    // app::Application's.
    app::Application application(argc, argv);
    ErrorBoxTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ErrorBoxTest.moc"
