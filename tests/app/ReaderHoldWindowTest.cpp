// The window's hold on the reader during a Download or a Load: the reader lock, which another
// program may have, and a reconnect that must reach the reader the transfer started with.
#include "Unit1.h"

#include "WindowTestSupport.h"
#include "config/ConfigParameter.h"
#include "simreader/SimReaderClient.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LockHolder.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Image = std::array<std::uint8_t, 512>;

Image pattern(std::uint8_t seed) {
    Image image;
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return image;
}

std::vector<Pause> blockPauses(int blocks) {
    std::vector<Pause> pauses;
    for (int k = 0; k < blocks; ++k)
        pauses.push_back({10ms, true, 3 + 3 * k});
    return pauses;
}

} // namespace

class ReaderHoldWindowTest : public QObject {
    Q_OBJECT

    SimReader sim{SIMREADER_LIBRARY};
    std::unique_ptr<TestForm> form;

    void openWindow() {
        form = std::make_unique<TestForm>();
        form->FormCreate(form.get());
        form->show();
    }

    int commandsTo(int device) const {
        int count = 0;
        for (int i = 0; i < sim.command_count(); ++i)
            count += sim.command(i).device == device;
        return count;
    }

private slots:
    void cleanup() {
        QCOMPARE(sim.counters().bad_handle_calls, 0);
        if (form)
            form->close();
        form.reset();
    }

    void aReaderThatAnotherProgramHoldsFailsTheTransferWithoutACommand_data() {
        QTest::addColumn<bool>("download");
        QTest::addColumn<bool>("leftOpen"); // by a Load before the other program took the lock

        QTest::newRow("download") << true << false;
        QTest::newRow("load") << false << false;
        QTest::newRow("download, reader left open") << true << true;
        QTest::newRow("load, reader left open") << false << true;
    }

    void aReaderThatAnotherProgramHoldsFailsTheTransferWithoutACommand() {
        QFETCH(bool, download);
        QFETCH(bool, leftOpen);
        sim.load_default_bus();
        const int reader = 2;
        const Image before = pattern(1);
        sim.set_image(reader, before.data());
        openWindow();
        QStringList lines = resetLines;
        if (leftOpen) {
            form->ButtonLoad->click();
            lines << loadHeader << ok << "";
            form->pauses.clear();
        }
        const int sentBefore = sim.counters().sends;
        const config::ConfigParameter bufferBefore = config::ConfigBuffer;

        {
            LockHolder other(sim.path(reader));
            QCOMPARE(other.nextLine(), std::string("held"));
            (download ? form->ButtonDownload : form->ButtonLoad)->click();
        }

        lines << (download ? downloadHeader : loadHeader) << error << "";
        QCOMPARE(logLines(*form), lines);
        // A load pauses before its first read as ever; no command follows the pause.
        std::vector<Pause> pauses;
        if (!download)
            pauses.push_back({10ms, true, 0});
        pauses.push_back({1000ms, true, 0});
        QCOMPARE(form->pauses, pauses);
        QCOMPARE(sim.counters().sends, sentBefore);
        QCOMPARE(sim.image(reader), before);
        if (!download)
            QCOMPARE(config::ConfigBuffer, bufferBefore);

        // Once the other program has let go, the same button goes through.
        (download ? form->ButtonDownload : form->ButtonLoad)->click();
        QCOMPARE(logLines(*form).mid(lines.size()),
                 QStringList({download ? downloadHeader : loadHeader, ok, ""}));
    }

    // veltranectl, a process of its own with a simulated bus of its own, writes a reader at the
    // same path; the simulated reader holds it in the middle of its write, lock held, until the
    // test lets it go.
    void aReaderThatVeltranectlIsWritingFailsTheDownloadWithoutACommand() {
        sim.load_default_bus();
        const int reader = 2;
        const Image before = pattern(4);
        sim.set_image(reader, before.data());
        openWindow();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::string dir = folder.path().toStdString();
        // The same reader file as the window's reader: its node, which both lock.
        std::ofstream(dir + "/bus.toml")
            << "[[device]]\nvendor_id = 0x0801\nproduct_id = 3\npath = \"" << sim.path(reader)
            << "\"\nfaults = [{ exchange = 40, kind = \"pause\", fifo = \"release\" }]\n";
        QCOMPARE(mkfifo((dir + "/release").c_str(), 0600), 0);
        const Image target = pattern(5);
        std::ofstream(dir + "/target.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(target.data()), target.size());

        ChildProcess veltranectl(
            {VELTRANECTL, "write", dir + "/target.bin"},
            {"SIMREADER_BUS=" + dir + "/bus.toml", "XDG_STATE_HOME=" + dir + "/state"},
            dir + "/out");
        PauseRelease paused(dir + "/release", veltranectl);
        if (!paused.reached())
            QFAIL(("veltranectl ended first: " + veltranectl.restOfErrors()).c_str());

        form->ButtonDownload->click();

        QCOMPARE(logLines(*form), resetLines + QStringList({downloadHeader, error, ""}));
        QCOMPARE(form->pauses, std::vector<Pause>({{1000ms, true, 0}}));
        QCOMPARE(sim.counters().sends, 0);
        QCOMPARE(sim.image(reader), before);

        // Once veltranectl is done, the same button goes through.
        paused.release();
        QCOMPARE(veltranectl.wait(), 0);
        form->ButtonDownload->click();
        QCOMPARE(logLines(*form).mid(resetLines.size() + 3), QStringList({downloadHeader, ok, ""}));
        QCOMPARE(sim.image(reader), config::ConfigBuffer);
    }

    void aReaderUnpluggedMidDownloadIsNotReplacedByAnother() {
        sim.reset();
        const int other = sim.add_device(0x0801, 9); // enumerated first once it is plugged
        const int reader = sim.add_device(0x0801, 3);
        sim.set_strings(other, L"Maker", L"Reader", L"SN-B");
        sim.set_strings(reader, L"Maker", L"Reader", L"SN-A");
        const Image otherImage = pattern(2);
        sim.set_image(other, otherImage.data());
        sim.unplug(other);
        openWindow();
        form->atPause = [&](std::size_t index) {
            if (index == 10) { // before block 10
                sim.unplug(reader);
                sim.plug(other);
            }
        };

        form->ButtonDownload->click();

        QCOMPARE(logLines(*form), resetLines + QStringList({downloadHeader, error, ""}));
        // The erase and blocks 0 to 9, all to the reader it started with; nothing after.
        QCOMPARE(sim.command_count(), 11);
        QCOMPARE(commandsTo(reader), 11);
        QCOMPARE(sim.device_opens(other), 0);
        QCOMPARE(sim.image(other), otherImage);
        std::vector<Pause> pauses = blockPauses(11);
        pauses.push_back({1000ms, true, 33});
        QCOMPARE(form->pauses, pauses);

        // The next Download searches from the start, as before, and finds the reader present.
        form->atPause = nullptr;
        form->ButtonDownload->click();
        QCOMPARE(logLines(*form).mid(resetLines.size() + 3), QStringList({downloadHeader, ok, ""}));
        QCOMPARE(commandsTo(other), 33);
        QCOMPARE(sim.image(other), config::ConfigBuffer);
    }

    // Unplugged mid-Download and plugged back in at the same path, the reader has a new node,
    // which the window's lock on the old one does not cover; another program locks it first.
    void aReaderRepluggedMidDownloadThatAnotherProgramTookIsNotSentTo() {
        sim.reset();
        const int reader = sim.add_device(0x0801, 3);
        sim.set_strings(reader, L"Maker", L"Reader", L"SN-A");
        openWindow();
        std::optional<LockHolder> other;
        form->atPause = [&](std::size_t index) {
            if (index == 10) {
                sim.unplug(reader);
                sim.plug(reader);
                other.emplace(sim.path(reader));
                QCOMPARE(other->nextLine(), std::string("held"));
            }
        };

        form->ButtonDownload->click();

        QCOMPARE(logLines(*form), resetLines + QStringList({downloadHeader, error, ""}));
        QCOMPARE(sim.command_count(), 11); // the erase and blocks 0 to 9, before the unplug
        std::vector<Pause> pauses = blockPauses(11);
        pauses.push_back({1000ms, true, 33});
        QCOMPARE(form->pauses, pauses);

        // Once the other program lets go, the next Download goes through.
        other.reset();
        form->atPause = nullptr;
        form->ButtonDownload->click();
        QCOMPARE(logLines(*form).mid(resetLines.size() + 3), QStringList({downloadHeader, ok, ""}));
        QCOMPARE(sim.image(reader), config::ConfigBuffer);
    }

    void aReaderRepluggedMidDownloadIsFoundAgainAndCompleted() {
        sim.reset();
        const int other = sim.add_device(0x0801, 9);
        const int reader = sim.add_device(0x0801, 3);
        sim.set_strings(other, L"Maker", L"Reader", L"SN-B");
        sim.set_strings(reader, L"Maker", L"Reader", L"SN-A");
        const Image otherImage = pattern(2);
        sim.set_image(other, otherImage.data());
        sim.unplug(other);
        openWindow();
        form->findChild<QLineEdit*>("EditPostStr")->setText("POST");
        form->atPause = [&](std::size_t index) {
            if (index == 10) {
                // Back under a new node, after another reader that is enumerated first.
                sim.unplug(reader);
                sim.set_path(reader, sim.pathInFolder("hidraw9").c_str());
                sim.plug(other);
                sim.plug(reader);
            }
        };

        form->ButtonDownload->click();

        QCOMPARE(logLines(*form), resetLines + QStringList({downloadHeader, ok, ""}));
        QCOMPARE(commandsTo(reader), 33);
        QCOMPARE(sim.device_opens(other), 0);
        QCOMPARE(sim.image(reader), config::ConfigBuffer);
        QCOMPARE(sim.image(other), otherImage);
        QCOMPARE(form->pauses, blockPauses(32));
    }
};

QTEST_MAIN(ReaderHoldWindowTest)
#include "ReaderHoldWindowTest.moc"
