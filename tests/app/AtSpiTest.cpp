// The window as a screen reader on Linux reads it over AT-SPI: every control that can take the
// focus, on every page, has a name, and no two alike. A list is named by the label linked to it,
// since Qt reports a list's current entry as the list's name there.
//
// Runs under an X server with a session bus (tests/app/run-atspi); the client calls the bridge
// of its own process asynchronously, so that the event loop can answer.
#include "Unit1.h"

#include "form/AccessibleNames.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QHash>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

// An object on the accessibility bus.
struct AtSpiObject {
    QString service;
    QDBusObjectPath path;
};
Q_DECLARE_METATYPE(AtSpiObject)

QDBusArgument& operator<<(QDBusArgument& out, const AtSpiObject& object) {
    out.beginStructure();
    out << object.service << object.path;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, AtSpiObject& object) {
    in.beginStructure();
    in >> object.service >> object.path;
    in.endStructure();
    return in;
}

struct AtSpiRelation {
    uint type = 0;
    QList<AtSpiObject> targets;
};
Q_DECLARE_METATYPE(AtSpiRelation)

QDBusArgument& operator<<(QDBusArgument& out, const AtSpiRelation& relation) {
    out.beginStructure();
    out << relation.type << relation.targets;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, AtSpiRelation& relation) {
    in.beginStructure();
    in >> relation.type >> relation.targets;
    in.endStructure();
    return in;
}

namespace {

// From the AT-SPI specification.
constexpr uint RoleComboBox = 11;
constexpr uint RoleLabel = 29;
constexpr uint RolePageTabList = 38;
constexpr uint StateFocusable = 11;
constexpr uint StateShowing = 25;
constexpr uint RelationLabelledBy = 2;

const QString AccessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

class AtSpiClient {
public:
    explicit AtSpiClient(const QDBusConnection& bus)
        : bus_(bus) {}

    // Calls asynchronously and runs the event loop meanwhile: the answer may come from this
    // very process.
    QList<QVariant> call(const AtSpiObject& object, const QString& interface, const QString& method,
                         const QList<QVariant>& arguments = {}) const {
        QDBusMessage message =
            QDBusMessage::createMethodCall(object.service, object.path.path(), interface, method);
        message.setArguments(arguments);
        const QDBusPendingCall pending = bus_.asyncCall(message, 10000);
        if (!pending.isFinished()) {
            // The call times out with an error reply, which ends the loop as well.
            QDBusPendingCallWatcher watcher(pending);
            QEventLoop loop;
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop,
                             &QEventLoop::quit);
            loop.exec();
        }
        const QDBusMessage reply = pending.reply();
        if (reply.type() != QDBusMessage::ReplyMessage)
            qFatal("%s on %s: %s", qPrintable(method), qPrintable(object.path.path()),
                   qPrintable(reply.errorMessage()));
        return reply.arguments();
    }

    QString name(const AtSpiObject& object) const {
        const QList<QVariant> reply = call(object, "org.freedesktop.DBus.Properties", "Get",
                                           {AccessibleInterface, QStringLiteral("Name")});
        return qdbus_cast<QDBusVariant>(reply.value(0)).variant().toString();
    }

    uint role(const AtSpiObject& object) const {
        return call(object, AccessibleInterface, "GetRole").value(0).toUInt();
    }

    bool hasState(const AtSpiObject& object, uint state) const {
        const auto words =
            qdbus_cast<QList<uint>>(call(object, AccessibleInterface, "GetState").value(0));
        return state / 32 < uint(words.size()) && (words[state / 32] >> (state % 32)) & 1u;
    }

    QList<AtSpiObject> children(const AtSpiObject& object) const {
        return qdbus_cast<QList<AtSpiObject>>(
            call(object, AccessibleInterface, "GetChildren").value(0));
    }

    QList<AtSpiObject> labelledBy(const AtSpiObject& object) const {
        QList<AtSpiObject> labels;
        const auto relations = qdbus_cast<QList<AtSpiRelation>>(
            call(object, AccessibleInterface, "GetRelationSet").value(0));
        for (const AtSpiRelation& relation : relations)
            if (relation.type == RelationLabelledBy)
                for (const AtSpiObject& target : relation.targets)
                    if (role(target) == RoleLabel)
                        labels << target;
        return labels;
    }

    // What a screen reader says for a control: a list by its label, anything else by its name,
    // or by its label when it has none.
    QString spokenName(const AtSpiObject& object) const {
        const QString own = name(object);
        if (role(object) != RoleComboBox && !own.trimmed().isEmpty())
            return own;
        const QList<AtSpiObject> labels = labelledBy(object);
        return labels.size() == 1 ? name(labels.front()) : QString();
    }

    // The focusable objects that are showing under object, by path, with their spoken names. A
    // row of tabs is left out: Qt gives it the name of its current tab, and a screen reader
    // speaks the focused tab, which is collected on its own.
    void collectFocusable(const AtSpiObject& object, QHash<QString, QString>& found) const {
        for (const AtSpiObject& child : children(object)) {
            if (!hasState(child, StateShowing))
                continue;
            if (hasState(child, StateFocusable) && !found.contains(child.path.path()) &&
                role(child) != RolePageTabList)
                found.insert(child.path.path(), spokenName(child));
            collectFocusable(child, found);
        }
    }

private:
    QDBusConnection bus_;
};

} // namespace

class AtSpiTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;
    std::unique_ptr<AtSpiClient> client;
    AtSpiObject application;

private slots:
    void initTestCase() {
        qDBusRegisterMetaType<AtSpiObject>();
        qDBusRegisterMetaType<QList<AtSpiObject>>();
        qDBusRegisterMetaType<AtSpiRelation>();
        qDBusRegisterMetaType<QList<AtSpiRelation>>();

        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));

        // The accessibility bus, and this process's entry in the registry on it.
        const QDBusMessage address =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
        QVERIFY2(address.type() == QDBusMessage::ReplyMessage, qPrintable(address.errorMessage()));
        const QDBusConnection bus = QDBusConnection::connectToBus(
            address.arguments().value(0).toString(), QStringLiteral("atspi-test-client"));
        QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
        client = std::make_unique<AtSpiClient>(bus);

        const AtSpiObject registry{"org.a11y.atspi.Registry",
                                   QDBusObjectPath("/org/a11y/atspi/accessible/root")};
        QVERIFY(QTest::qWaitFor([&] {
            for (const AtSpiObject& candidate : client->children(registry))
                if (client->name(candidate) == QCoreApplication::applicationName()) {
                    application = candidate;
                    return true;
                }
            return false;
        }));
    }

    void cleanupTestCase() {
        client.reset();
        form.reset();
    }

    void everyFocusableControlHasAUniqueSpokenName() {
        QHash<QString, QString> found; // path -> spoken name
        QTabWidget* const pages = form->PageControlTrack;
        for (int page = 0; page < pages->count(); ++page) {
            pages->setCurrentIndex(page);
            QCoreApplication::processEvents();
            client->collectFocusable(application, found);
        }
        // The radio pair's tab stop is its checked button.
        for (QRadioButton* const radio : form->findChildren<QRadioButton*>()) {
            radio->setChecked(true);
            QCoreApplication::processEvents();
            client->collectFocusable(application, found);
        }

        QVERIFY2(found.size() >= int(form::accessibleNames().size()),
                 qPrintable(QString::number(found.size()) + " focusable objects"));
        QHash<QString, QString> owners; // spoken name -> path
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            const QString name = it.value().trimmed();
            if (name.isEmpty()) {
                const AtSpiObject unnamed{application.service, QDBusObjectPath(it.key())};
                QFAIL(qPrintable(it.key() + ", of role " + QString::number(client->role(unnamed)) +
                                 ", has no name"));
            }
            QVERIFY2(!owners.contains(name),
                     qPrintable(it.key() + " and " + owners.value(name) + " are both " + name));
            owners.insert(name, it.key());
        }
        for (const char* expected : {"ISO track 1 prefix", "JIS track 3 LRC", "Beep", "Message log",
                                     "TK2", "Add ENTER:", "Download", "AAMVA"})
            QVERIFY2(owners.contains(expected), expected);
    }
};

QTEST_MAIN(AtSpiTest)
#include "AtSpiTest.moc"
