// Download and load through the window, against the simulated reader that the window's
// start-up loads as its HID library (the simulated library comes first in the search path).
#include "Unit1.h"

#include "WindowTestSupport.h"
#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "config/Windows1252.h"
#include "reader/HidLibrary.h"
#include "simreader/SimReaderClient.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

using namespace std::chrono_literals;

namespace {

config::ConfigParameter oddImage() {
    config::ConfigParameter image{};
    std::mt19937 random(20261217);
    for (auto& byte : image)
        byte = static_cast<std::uint8_t>(random());
    return image;
}

config::ConfigParameter block(const config::ConfigParameter& image, int k, std::uint8_t fill) {
    config::ConfigParameter copy = image;
    std::fill_n(copy.begin() + 16 * k, 16, fill);
    return copy;
}

using Clock = std::chrono::steady_clock;

long long nanoseconds(Clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

// The system's clock, but holding no pause: it records where each would end and when it was
// asked for.
class DeadlineClock final : public form::Clock {
public:
    struct Hold {
        Clock::TimePoint end;
        Clock::TimePoint askedAt;
    };
    std::vector<Hold> holds;

    TimePoint now() override { return std::chrono::steady_clock::now(); }
    void holdUntil(TimePoint end) override { holds.push_back({end, now()}); }
};

struct Deadlines {
    DeadlineClock deadlines;
};

// The window with its own pacer on that clock, recording when the window changed its bar or its
// log.
class DeadlineForm : private Deadlines, public TForm1 {
public:
    using Hold = DeadlineClock::Hold;
    std::vector<Hold>& holds = deadlines.holds;
    std::vector<Clock::time_point> windowWork;

    DeadlineForm()
        : TForm1(form::WindowSeams{deadlines}) {
        const auto note = [this] {
            windowWork.push_back(Clock::now());
        };
        QObject::connect(ProgressBar1, &QProgressBar::valueChanged, note);
        QObject::connect(Memo1, &QPlainTextEdit::textChanged, note);
    }
};

std::vector<Pause> blockPauses(int blocks, int firstValue) {
    std::vector<Pause> pauses;
    for (int k = 0; k < blocks; ++k)
        pauses.push_back({10ms, true, firstValue + 3 * k});
    return pauses;
}

} // namespace

class TransferWindowTest : public QObject {
    Q_OBJECT

    // Loaded by path first: the window's own load by soname then finds this same library.
    SimReader sim{SIMREADER_LIBRARY};
    std::unique_ptr<TestForm> form;
    int reader = -1;

    void openWindow() {
        form = std::make_unique<TestForm>();
        form->FormCreate(form.get());
        form->show();
    }

    void expectLog(const QStringList& transferLines) {
        QCOMPARE(logLines(*form), resetLines + transferLines);
        QVERIFY(!form->ProgressBar1->isVisible());
        QCOMPARE(form->ProgressBar1->value(), 0);
    }

    QString controlText(const char* name) { return form->findChild<QLineEdit*>(name)->text(); }

private slots:
    void init() {
        sim.load_default_bus();
        reader = 2; // after a keyboard and a 0801:0004 device
    }

    void cleanup() {
        // The tool never hands hidapi a device or list that it does not hold.
        QCOMPARE(sim.counters().bad_handle_calls, 0);
        if (form)
            form->close();
        form.reset();
    }

    void downloadWritesTheEncodedImageAfterAnErase() {
        openWindow();
        form->findChild<QLineEdit*>("EditPrefixISO1")->setText("AB");
        form->findChild<QCheckBox*>("CheckBoxJISLRC2")->setChecked(true);

        form->ButtonDownload->click();

        expectLog({downloadHeader, ok, ""});
        config::ConfigParameter expected = config::DefaultConfig;
        expected[config::trackPrefixOffset(config::ISO, 1) + 1] = 'B';
        expected[config::trackPrefixOffset(config::ISO, 1)] = 'A';
        expected[config::trackFormatFlagsOffset(config::JIS, 2)] = 0x90;
        QCOMPARE(config::ConfigBuffer, expected);
        QCOMPARE(sim.image(reader), expected);

        QCOMPARE(sim.command_count(), 33);
        QCOMPARE(sim.command(0).command, 'e');
        QCOMPARE(sim.command(0).address, 0);
        for (int k = 0; k < 32; ++k) {
            const SimReaderCommand write = sim.command(k + 1);
            QCOMPARE(write.command, 'w');
            QCOMPARE(write.address, 16 * k);
            QVERIFY(std::equal(write.data, write.data + 16, expected.begin() + 16 * k));
        }
        // The bar is shown at 0, stepped once for the erase and once per block.
        QCOMPARE(form->pauses, blockPauses(32, 3));
    }

    void loadThenDownloadCarriesEveryByteTheWindowDoesNotOwn() {
        const config::ConfigParameter odd = oddImage();
        sim.set_image(reader, odd.data());
        openWindow();

        form->ButtonLoad->click();
        expectLog({loadHeader, ok, ""});
        QCOMPARE(config::ConfigBuffer, odd);
        QCOMPARE(form->pauses, blockPauses(32, 0));
        const config::Settings shown = config::decodeSettings(odd);
        QCOMPARE(controlText("EditSuffixCADMV3"), QString::fromStdU16String(config::fromWindows1252(
                                                      shown.text("EditSuffixCADMV3"))));

        form->ButtonDownload->click();
        config::ConfigParameter expected = odd;
        config::encodeSettings(shown, expected);
        QCOMPARE(sim.image(reader), expected);
        // The bytes that no control owns went back exactly as they came.
        const config::ConfigParameter written = sim.image(reader);
        for (const auto& [first, last] : {std::pair{0x000, 0x00F},
                                          {0x016, 0x01F},
                                          {0x02F, 0x05F},
                                          {0x080, 0x0FF},
                                          {0x1C0, 0x1FF}})
            QVERIFY(std::equal(written.begin() + first, written.begin() + last + 1,
                               odd.begin() + first));
        expectLog({loadHeader, ok, "", downloadHeader, ok, ""});
    }

    void failedTransfers_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("download");
        QTest::addColumn<int>("writesSent");
        QTest::addColumn<int>("steps"); // successful commands before the failure

        QTest::newRow("no reader, download") << "none" << true << 0 << 0;
        QTest::newRow("no reader, load") << "none" << false << 0 << 0;
        QTest::newRow("erase refused") << "erase" << true << 0 << 0;
        QTest::newRow("block 5 refused, download") << "block5" << true << 6 << 6;
        QTest::newRow("block 5 refused, load") << "block5" << false << 0 << 5;
        QTest::newRow("reply lost at block 5, load") << "reply5" << false << 0 << 5;
    }

    void failedTransfers() {
        QFETCH(QString, fault);
        QFETCH(bool, download);
        QFETCH(int, writesSent);
        QFETCH(int, steps);

        const config::ConfigParameter odd = oddImage();
        const std::uint8_t refused[16] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA,
                                          0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        if (fault == "none")
            sim.reset();
        else
            sim.set_image(reader, odd.data());
        if (fault == "erase")
            sim.refuse(reader, 'e', 0, '1', nullptr);
        if (fault == "block5")
            sim.refuse(reader, download ? 'w' : 'r', 0x50, '1', refused);
        if (fault == "reply5")
            sim.fail_reply_read(reader, 5);

        openWindow();
        form->findChild<QLineEdit*>("EditPostStr")->setText("POST");
        if (download)
            form->ButtonDownload->click();
        else
            form->ButtonLoad->click();

        expectLog({download ? downloadHeader : loadHeader, error, ""});
        QCOMPARE(form->pauses.back(), (Pause{1000ms, true, 3 * steps}));
        QCOMPARE(static_cast<int>(form->pauses.size()),
                 (download ? writesSent : std::min(steps + 1, 32)) + 1);
        int writes = 0;
        for (int i = 0; i < sim.command_count(); ++i)
            writes += sim.command(i).command == 'w';
        QCOMPARE(writes, writesSent);

        // The controls keep what the operator set; only a download encodes them.
        QCOMPARE(controlText("EditPostStr"), QString("POST"));
        config::ConfigParameter expected = config::DefaultConfig;
        if (download) {
            std::copy_n("POST", 4, expected.begin() + config::offset::PostCardString);
        } else if (fault != "none") {
            // Blocks read before the failure replace the working image; a refused block holds
            // the reply's bytes, a lost reply leaves the block as it was.
            std::copy_n(odd.begin(), 16 * 5, expected.begin());
            if (fault == "block5")
                expected = block(expected, 5, 0xAA);
        }
        QCOMPARE(config::ConfigBuffer, expected);
    }

    // Each pause counts from the end of the exchange before it, so the window's own work after a
    // reply (the bar, the log) falls inside the pause and is not added to it.
    void pausesCountFromTheEndOfTheLastExchange() {
        sim.refuse(reader, 'r', 0x50, '1', nullptr);
        DeadlineForm window;
        window.FormCreate(&window);
        window.show();
        window.ButtonDownload->click();
        window.ButtonLoad->click(); // fails at block 5
        window.close();

        // Hold k falls between command k and command k + 1: 32 in the download, one before each
        // of the load's six reads, and the error pause after the last of them.
        QCOMPARE(sim.command_count(), 33 + 6);
        QCOMPARE(static_cast<int>(window.holds.size()), 32 + 6 + 1);
        for (int k = 0; k < static_cast<int>(window.holds.size()); ++k) {
            const DeadlineForm::Hold& hold = window.holds[k];
            const bool last = k + 1 == static_cast<int>(window.holds.size());
            const Clock::time_point from = hold.end - (last ? 1000ms : 10ms);
            QVERIFY2(nanoseconds(from) >= sim.command(k).reply_ns, qPrintable(QString::number(k)));
            QVERIFY(from <= hold.askedAt);
            if (last)
                break;
            QVERIFY(nanoseconds(hold.askedAt) <= sim.command(k + 1).sent_ns);
            // The bar's step (or the load's header) came after the pause began to count.
            QVERIFY2(std::ranges::any_of(window.windowWork,
                                         [&](Clock::time_point work) {
                                             return from <= work && work <= hold.askedAt;
                                         }),
                     qPrintable(QString::number(k)));
        }
    }

    void aDownloadAfterAFailedOneStartsAgainWithTheErase() {
        sim.refuse(reader, 'w', 0x50, '1', nullptr);
        openWindow();
        form->ButtonDownload->click();
        QCOMPARE(sim.command_count(), 7); // the erase and blocks 0 to 5
        sim.clear_refusals(reader);
        form->ButtonDownload->click();

        expectLog({downloadHeader, error, "", downloadHeader, ok, ""});
        QCOMPARE(sim.command_count(), 7 + 33);
        QCOMPARE(sim.command(7).command, 'e');
        for (int k = 0; k < 32; ++k)
            QCOMPARE(sim.command(8 + k).address, 16 * k);
        QCOMPARE(sim.image(reader), config::DefaultConfig);
    }

    void aReaderReplacedBetweenTransfersIsFoundAgain() {
        openWindow();
        form->ButtonDownload->click();
        sim.load_default_bus(); // unplugged, and another reader plugged in
        form->ButtonLoad->click();
        expectLog({downloadHeader, ok, "", loadHeader, ok, ""});
        QCOMPARE(sim.counters().opens, 1);
    }

    void missingLibraryShowsTheDialogAndDownloadsFail() {
        SeenBox seen;
        const auto watcher = dismissNextBox(seen);
        form = std::make_unique<TestForm>("libveltrane-no-such-library.so.0");
        form->FormCreate(form.get());
        QCOMPARE(seen.title, QString("Information"));
        QCOMPARE(seen.text, QString("Couldn't find one or more HID entry points!"));
        QCOMPARE(seen.icon, QMessageBox::Information);
        QCOMPARE(seen.buttons, QStringList({"OK"}));
        QVERIFY(!reader::HidLibrary);
        form->show();

        form->ButtonDownload->click();
        expectLog({downloadHeader, error, ""});
        QCOMPARE(form->pauses, std::vector<Pause>({{1000ms, true, 0}}));
        QCOMPARE(sim.counters().sends, 0);
        form->close();
        QVERIFY(!reader::HidLibrary);
    }

    void altDAndAltLStartTheTransfers() {
        openWindow();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_D, Qt::AltModifier);
        QTRY_COMPARE(logLines(*form).size(), resetLines.size() + 3);
        QTest::keyClick(form.get(), Qt::Key_L, Qt::AltModifier);
        QTRY_COMPARE(logLines(*form).size(), resetLines.size() + 6);
        expectLog({downloadHeader, ok, "", loadHeader, ok, ""});
    }

    void presentLibraryShowsNoDialog() {
        SeenBox seen;
        const auto watcher = dismissNextBox(seen);
        openWindow();
        QTest::qWait(50);
        QCOMPARE(seen.text, QString());
        QVERIFY(reader::HidLibrary);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(logLines(*form), resetLines);
    }
};

QTEST_MAIN(TransferWindowTest)
#include "TransferWindowTest.moc"
