// Download and load through the window and the system's own hidapi (libhidapi-hidraw.so.0 over
// libudev and hidraw), against readers that the hidraw emulator serves in a private mount
// namespace. Each test function is one CTest case: realhid-run starts it inside the namespace
// with the devices and the reader behaviour that the case names, and the test reads what the
// devices saw from the emulator's output folder.
#include "Unit1.h"

#include "EmulatorOutput.h"
#include "WindowTestSupport.h"
#include "config/ConfigParameter.h"
#include "reader/HidLibrary.h"
#include "reader/hidapi/HidEntryPoints.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

QString hex4(int value) {
    return QString::number(value, 16).rightJustified(4, '0');
}

// The command as the emulated reader logs it.
QString readerCommand(char command, int address, const std::uint8_t* data = nullptr) {
    QString line = QString("CMD %1 addr=%2").arg(QChar(command), hex4(address));
    if (data != nullptr)
        line += " data=" + QByteArray(reinterpret_cast<const char*>(data), 16).toHex();
    return line;
}

// One exchange as the reader's node sees it: hidapi's 25-byte buffer with report id 0 sent, the
// command the reader took from it, and the reply read at once.
QStringList exchange(const QString& command, const QString& replyRead = "25") {
    return {"HIDIOCSFEATURE(25) id=0", command, "HIDIOCGFEATURE(25) id=0 -> " + replyRead};
}

QStringList downloadExchanges(const config::ConfigParameter& image) {
    QStringList lines = exchange(readerCommand('e', 0));
    for (int k = 0; k < 32; ++k)
        lines += exchange(readerCommand('w', 16 * k, image.data() + 16 * k));
    return lines;
}

QStringList loadExchanges() {
    QStringList lines;
    for (int k = 0; k < 32; ++k)
        lines += exchange(readerCommand('r', 16 * k));
    return lines;
}

// What a node went through: each open, and each feature request with the command the reader
// took from it. Request bytes are left to the command line; closes are left out, since the
// kernel passes them on to the emulator only after close() has returned. The reader lock opens
// the node without blocking, which hidapi's open does not ask for: "OPEN (lock)".
QStringList story(const realhid::DeviceLog& log, const QString& node) {
    QStringList lines;
    for (const QString& event : log.events(node)) {
        if (event.startsWith("OPEN"))
            lines << ((event.section("flags=", 1).toUInt(nullptr, 16) & O_NONBLOCK) != 0
                          ? "OPEN (lock)"
                          : "OPEN");
        else if (event.startsWith("CMD "))
            lines << event;
        else if (event.startsWith("HIDIOCSFEATURE") || event.startsWith("HIDIOCGFEATURE"))
            lines << event.section(" data=", 0, 0).section(" reply=", 0, 0);
    }
    return lines;
}

// Everything a node saw besides being listed.
QStringList touches(const realhid::DeviceLog& log, const QString& node) {
    QStringList lines = log.events(node);
    lines.removeIf([](const QString& event) { return event.startsWith("DEVICE "); });
    return lines;
}

const QStringList readerAlone = {"hidraw0 reader 0801:0003"};

} // namespace

class RealHidWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestForm> form;

    QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(name); }
    QCheckBox* checkBox(const char* name) { return form->findChild<QCheckBox*>(name); }

private slots:
    void initTestCase() {
        // Outside the namespace these tests would write to whatever reader is plugged in.
        QVERIFY2(!realhid::outputFolder().isEmpty(),
                 "start these tests through realhid-run (ctest -L realhid)");
        struct statfs sys {};
        QVERIFY(statfs("/sys", &sys) == 0);
        QVERIFY2(sys.f_type != SYSFS_MAGIC, "/sys is the system's own: not inside the emulator");
    }

    void init() {
        form = std::make_unique<TestForm>();
        form->FormCreate(form.get());
        form->show();
        QVERIFY(reader::HidLibrary);
        Dl_info loaded{};
        QVERIFY(dladdr(reinterpret_cast<void*>(reader::HidEntryPoints.hid_enumerate), &loaded));
        QVERIFY2(!reader::HidLibrary->symbol("simreader_reset"),
                 qPrintable(QString("the simulated library was loaded: ") + loaded.dli_fname));
    }

    void cleanup() {
        if (form)
            form->close();
        form.reset();
    }

    void downloadThenLoad_data() {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("readerImage");

        QTest::newRow("alone") << readerAlone << "hidraw0"
                               << "image_after.bin";
        QTest::newRow("afterOtherDevices")
            << QStringList{"hidraw0 keyboard 046d:c31c", "hidraw1 reader 0801:0004",
                           "hidraw2 reader 0801:0003"}
            << "hidraw2"
            << "image_after-hidraw2.bin";
    }

    void downloadThenLoad() {
        QFETCH(QStringList, devices);
        QFETCH(QString, reader);
        QFETCH(QString, readerImage);
        QCOMPARE(realhid::DeviceLog::read().mode(), QString("normal"));
        QCOMPARE(realhid::DeviceLog::read().devices(), devices);

        edit("EditPrefixISO1")->setText("AB");
        checkBox("CheckBoxJISLRC2")->setChecked(true);
        form->ButtonDownload->click();
        QCOMPARE(logLines(*form), (resetLines + QStringList{downloadHeader, ok, ""}));

        config::ConfigParameter expected = config::DefaultConfig;
        expected[config::trackPrefixOffset(config::ISO, 1)] = 'A';
        expected[config::trackPrefixOffset(config::ISO, 1) + 1] = 'B';
        expected[config::trackFormatFlagsOffset(config::JIS, 2)] = 0x90;
        QCOMPARE(config::ConfigBuffer, expected);
        QCOMPARE(realhid::readImage(readerImage), expected);

        edit("EditPrefixISO1")->setText("ZZ");
        checkBox("CheckBoxJISLRC2")->setChecked(false);
        form->ButtonLoad->click();

        QCOMPARE(logLines(*form),
                 (resetLines + QStringList{downloadHeader, ok, "", loadHeader, ok, ""}));
        QCOMPARE(config::ConfigBuffer, expected);
        QCOMPARE(edit("EditPrefixISO1")->text(), QString("AB"));
        QVERIFY(checkBox("CheckBoxJISLRC2")->isChecked());

        form->close();
        const realhid::DeviceLog log = realhid::DeviceLog::read();
        // Locked by each transfer before its first command, on the node itself; opened once by
        // the first command and kept open for every command after it.
        const QStringList expectedStory = QStringList{"OPEN (lock)", "OPEN"} +
                                          downloadExchanges(expected) + QStringList("OPEN (lock)") +
                                          loadExchanges();
        QCOMPARE(story(log, reader), expectedStory);
        // The devices listed before the reader are not readers: never opened, never asked.
        for (const QString& device : devices) {
            const QStringList seen = touches(log, device.section(' ', 0, 0));
            QVERIFY2(device.startsWith(reader + ' ') || seen.isEmpty(),
                     qPrintable(device + " saw: " + seen.join("; ")));
        }
        QCOMPARE(realhid::readImage(readerImage), expected);
    }

    void refusingReader() {
        QCOMPARE(realhid::DeviceLog::read().mode(), QString("refuse"));
        QCOMPARE(realhid::DeviceLog::read().devices(), readerAlone);
        const config::ConfigParameter before = realhid::readImage("image_before.bin");

        form->ButtonDownload->click();
        form->ButtonLoad->click();

        QCOMPARE(logLines(*form),
                 (resetLines + QStringList{downloadHeader, error, "", loadHeader, error, ""}));
        const realhid::DeviceLog log = realhid::DeviceLog::read();
        // A refused command leaves the reader open; each transfer stops at its first refusal.
        const QStringList expectedStory =
            QStringList{"OPEN (lock)", "OPEN"} + exchange(readerCommand('e', 0)) +
            QStringList("OPEN (lock)") + exchange(readerCommand('r', 0));
        QCOMPARE(story(log, "hidraw0"), expectedStory);
        QCOMPARE(realhid::readImage("image_after.bin"), before);
        // The refused read still handed back the block its reply carried.
        config::ConfigParameter expected = config::DefaultConfig;
        std::copy_n(before.begin(), 16, expected.begin());
        QCOMPARE(config::ConfigBuffer, expected);
    }

    void failingReadsSearchAgain() {
        QCOMPARE(realhid::DeviceLog::read().mode(), QString("eio"));
        QCOMPARE(realhid::DeviceLog::read().devices(), readerAlone);

        form->ButtonDownload->click();
        form->ButtonDownload->click();

        QCOMPARE(logLines(*form),
                 (resetLines + QStringList{downloadHeader, error, "", downloadHeader, error, ""}));
        // A reply that cannot be read closes the reader, so the next download finds it again;
        // the read itself is never retried.
        const QStringList erase = exchange(readerCommand('e', 0), "EIO (mode eio)");
        const QStringList locked{"OPEN (lock)", "OPEN"};
        QCOMPARE(story(realhid::DeviceLog::read(), "hidraw0"), locked + erase + locked + erase);
    }

    // Another program holds the lock on the reader's node, as flock(1) would, whoever it runs
    // as: the window's Download fails without sending anything, and goes through once the
    // other lets go.
    void aReaderLockedByAnotherProgram() {
        QCOMPARE(realhid::DeviceLog::read().devices(), readerAlone);
        const int node = open("/dev/hidraw0", O_RDONLY | O_CLOEXEC);
        QVERIFY(node >= 0);
        QCOMPARE(flock(node, LOCK_EX | LOCK_NB), 0);

        form->ButtonDownload->click();

        QCOMPARE(logLines(*form), (resetLines + QStringList{downloadHeader, error, ""}));
        QCOMPARE(story(realhid::DeviceLog::read(), "hidraw0"),
                 (QStringList{"OPEN", "OPEN (lock)"}));

        close(node);
        form->ButtonDownload->click();

        QCOMPARE(logLines(*form).mid(resetLines.size() + 3), (QStringList{downloadHeader, ok, ""}));
        QCOMPARE(story(realhid::DeviceLog::read(), "hidraw0"),
                 (QStringList{"OPEN", "OPEN (lock)", "OPEN (lock)", "OPEN"} +
                  downloadExchanges(config::ConfigBuffer)));
    }
};

QTEST_MAIN(RealHidWindowTest)
#include "RealHidWindowTest.moc"
