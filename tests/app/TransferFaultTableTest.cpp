// One fault at every exchange of a Download and of a Load, through the window against the
// simulated reader. The cells are every position times every fault; what each cell must end in
// follows from a few rules about the faults, written once below, not from a row of its own.
#include "Unit1.h"
#include "tests/profile/ProfileImages.h"

#include "WindowTestSupport.h"
#include "config/ConfigParameter.h"
#include "config/Settings.h"
#include "config/Windows1252.h"
#include "reader/ReaderConnection.h"
#include "reader/ReaderProtocol.h"
#include "simreader/SimReaderClient.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

enum class Kind { Download, Load };

// What goes wrong at the send of the command, if anything.
enum class SendFault {
    None,
    EveryTry,   // the device takes no report for that command, the retry's included
    ReaderBack, // the reader is pulled out and put back: the handle is dead, the search finds it
    ReaderGone, // the reader is pulled out for good
};

enum class Fault { SendFails, ReplyReadFails, ShortReply, Refusal, UnplugAndReplug, UnplugForGood };

struct FaultRule {
    Fault fault;
    const char* name;
    SendFault send;
    // When the send went through:
    bool carriedOut; // the reader carried the command out
    bool replyRead;  // its reply came back whole
};

// clang-format off
constexpr std::array<FaultRule, 6> FaultRules = {{
    // fault                  name                    send                   carried  reply read
    {Fault::SendFails,        "the send fails",       SendFault::EveryTry,   false,   false},
    {Fault::ReplyReadFails,   "the reply read fails", SendFault::None,       true,    false},
    {Fault::ShortReply,       "a short reply",        SendFault::None,       true,    false},
    {Fault::Refusal,          "a refusal",            SendFault::None,       false,   true},
    {Fault::UnplugAndReplug,  "unplug and replug",    SendFault::ReaderBack, true,    true},
    {Fault::UnplugForGood,    "unplug for good",      SendFault::ReaderGone, false,   false},
}};
// clang-format on

constexpr int commandsOf(Kind kind) {
    return kind == Kind::Download ? 1 + static_cast<int>(config::BlockCount)
                                  : static_cast<int>(config::BlockCount);
}

// The command at a position of a transfer: a download's erase, then its writes; a load's reads.
struct Step {
    char command;
    int block; // -1 for the erase
    std::uint16_t address() const { return static_cast<std::uint16_t>(block < 0 ? 0 : 16 * block); }
};

Step stepAt(Kind kind, int position) {
    if (kind == Kind::Load)
        return {static_cast<char>(reader::Command::Read), position};
    if (position == 0)
        return {static_cast<char>(reader::Command::Erase), -1};
    return {static_cast<char>(reader::Command::Write), position - 1};
}

struct Cell {
    Kind kind;
    int position;
    Fault fault;
    // Whether an earlier transfer left the reader open. With none open, the first command of a
    // transfer searches before its first send, so that send is already the one retry.
    bool readerOpenBefore;

    const FaultRule& rule() const {
        return *std::ranges::find(FaultRules, fault, &FaultRule::fault);
    }
    bool retryLeft() const { return readerOpenBefore || position > 0; }
};

// The end state a cell must reach, counted from the start of the faulty transfer.
struct Expected {
    bool succeeds;
    int taken;      // commands the reader received, in order from the first
    int carriedOut; // of those, the ones it carried out (all but a refused one)
    int sends;      // send calls that reached the HID library
    int searches;
    bool readerOpen;
    bool refusedBlock; // the load's block at the position holds the refusal's bytes
};

Expected expectedOf(const Cell& cell) {
    const FaultRule& rule = cell.rule();
    const int p = cell.position;
    const int n = commandsOf(cell.kind);
    int searches = cell.readerOpenBefore ? 0 : 1;

    if (rule.send != SendFault::None) {
        // A failed send closes the reader, searches again and retries once, if a retry is left.
        int sends = p + 1;
        if (cell.retryLeft()) {
            ++searches;
            if (rule.send != SendFault::ReaderGone)
                ++sends;
            if (rule.send == SendFault::ReaderBack) // the retry goes through, and so does the rest
                return {true, n, n, sends + (n - p - 1), searches, true, false};
        }
        return {false, p, p, sends, searches, false, false};
    }
    if (!rule.replyRead) // taken, maybe carried out, and the reader closed
        return {false, p + 1, p + (rule.carriedOut ? 1 : 0), p + 1, searches, false, false};
    // A refusal: the reader stays open, and a refused read still hands back the reply's bytes.
    return {false, p + 1, p, p + 1, searches, true, cell.kind == Kind::Load};
}

// The pauses the window holds: 10 ms before each block command begun, showing the steps done so
// far, then the second after a failure.
std::vector<Pause> expectedPauses(const Cell& cell, const Expected& expected) {
    const bool download = cell.kind == Kind::Download;
    const int blocksBegun = expected.succeeds ? static_cast<int>(config::BlockCount)
                                              : (download ? cell.position : cell.position + 1);
    std::vector<Pause> pauses;
    for (int block = 0; block < blocksBegun; ++block)
        pauses.push_back({10ms, true, 3 * (block + (download ? 1 : 0))});
    if (!expected.succeeds)
        pauses.push_back({1000ms, true, 3 * cell.position});
    return pauses;
}

const config::ConfigParameter ReaderImage = randomImage(20270113);
const std::array<std::uint8_t, 16> RefusalBytes = {0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A,
                                                   0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A, 0xA5, 0x5A};

// What the window sends: the defaults with one text of the operator's.
config::ConfigParameter windowImage() {
    config::ConfigParameter image = config::DefaultConfig;
    std::copy_n("POST", 4, image.begin() + config::offset::PostCardString);
    return image;
}

void copyBlocks(const config::ConfigParameter& from, int blocks, config::ConfigParameter& to) {
    std::copy_n(from.begin(), 16 * blocks, to.begin());
}

QString describe(const Cell& cell) {
    const Step step = stepAt(cell.kind, cell.position);
    QString where = cell.kind == Kind::Download ? "download " : "load ";
    where += step.block < 0 ? QString("erase") : QString("block %1").arg(step.block);
    if (!cell.readerOpenBefore)
        where = "first command of a run, " + where;
    return where + ", " + cell.rule().name;
}

} // namespace

Q_DECLARE_METATYPE(Cell)

class TransferFaultTableTest : public QObject {
    Q_OBJECT

    SimReader sim{SIMREADER_LIBRARY};
    std::unique_ptr<TestForm> form;
    const int reader = 2; // on the default bus, after a keyboard and a 0801:0004 device

    QString controlText(const char* name) { return form->findChild<QLineEdit*>(name)->text(); }

    void click(Kind kind) {
        (kind == Kind::Download ? form->ButtonDownload : form->ButtonLoad)->click();
    }

    // Sets the fault at the cell's command, which is the reader's exchange `exchange`.
    void inject(const Cell& cell, int exchange) {
        const Step step = stepAt(cell.kind, cell.position);
        switch (cell.fault) {
        case Fault::SendFails:
            sim.fail_send(reader, exchange);
            if (cell.retryLeft()) // only then; otherwise it would hit the next transfer
                sim.fail_send(reader, exchange + 1);
            break;
        case Fault::ReplyReadFails:
            sim.fail_reply_read(reader, exchange);
            break;
        case Fault::ShortReply:
            sim.short_reply(reader, exchange, static_cast<int>(reader::CommandFrameSize) - 1);
            break;
        case Fault::Refusal:
            sim.refuse(reader, step.command, step.address(), '1', RefusalBytes.data());
            break;
        case Fault::UnplugAndReplug:
            sim.unplug_at(reader, exchange, 1);
            break;
        case Fault::UnplugForGood:
            sim.unplug_at(reader, exchange, 0);
            break;
        }
    }

    // The commands the reader logged from `first` on are the transfer's, in order.
    void expectCommands(Kind kind, int first, int count, const config::ConfigParameter& sent) {
        QCOMPARE(sim.command_count(), first + count);
        for (int position = 0; position < count; ++position) {
            const Step step = stepAt(kind, position);
            const SimReaderCommand command = sim.command(first + position);
            QCOMPARE(command.command, step.command);
            QCOMPARE(command.address, step.address());
            if (step.command == static_cast<char>(reader::Command::Write))
                QVERIFY(
                    std::equal(command.data, command.data + 16, sent.begin() + 16 * step.block));
        }
    }

private slots:
    void init() {
        sim.load_default_bus();
        form = std::make_unique<TestForm>();
        form->FormCreate(form.get());
        form->show();
        form->findChild<QLineEdit*>("EditPostStr")->setText("POST");
    }

    void cleanup() {
        QCOMPARE(sim.counters().bad_handle_calls, 0);
        form->close();
        form.reset();
    }

    void aFaultAtEveryExchange_data() {
        QTest::addColumn<Cell>("cell");
        auto add = [](const Cell& cell) {
            QTest::newRow(describe(cell).toUtf8().constData()) << cell;
        };
        for (const Kind kind : {Kind::Download, Kind::Load})
            for (int position = 0; position < commandsOf(kind); ++position)
                for (const FaultRule& rule : FaultRules)
                    add({kind, position, rule.fault, true});
        // The first command of a run, with no reader open yet.
        for (const Kind kind : {Kind::Download, Kind::Load})
            for (const FaultRule& rule : FaultRules)
                add({kind, 0, rule.fault, false});
    }

    void aFaultAtEveryExchange() {
        QFETCH(Cell, cell);
        const Expected expected = expectedOf(cell);
        const config::ConfigParameter sent = windowImage();
        const int n = commandsOf(cell.kind);

        QStringList log = resetLines;
        if (cell.readerOpenBefore) {
            form->ButtonDownload->click(); // leaves the reader open, as after any good transfer
            log << downloadHeader << ok << "";
            QVERIFY(reader::ReaderIsOpen());
            form->pauses.clear();
        }
        sim.set_image(reader, ReaderImage.data());
        const config::ConfigParameter held = config::ConfigBuffer;
        const SimReaderCounters before = sim.counters();
        const int firstCommand = sim.command_count();
        // The commands before it each took one exchange.
        inject(cell, before.sends + cell.position);

        click(cell.kind);

        // The log says only whether it went through.
        log << (cell.kind == Kind::Download ? downloadHeader : loadHeader)
            << (expected.succeeds ? ok : error) << "";
        QCOMPARE(logLines(*form), log);
        QVERIFY(!form->ProgressBar1->isVisible());
        QCOMPARE(form->pauses, expectedPauses(cell, expected));

        // The commands up to the failure, in order, and nothing after it.
        expectCommands(cell.kind, firstCommand, expected.taken, sent);
        const SimReaderCounters after = sim.counters();
        QCOMPARE(after.sends - before.sends, expected.sends);
        QCOMPARE(after.reads - before.reads, expected.taken); // one reply read per command taken
        QCOMPARE(after.enumerations - before.enumerations, expected.searches);

        QCOMPARE(reader::ReaderIsOpen(), expected.readerOpen);
        QCOMPARE(after.open_handles, expected.readerOpen ? 1 : 0);

        // The reader: erased and written up to the last block it carried out.
        config::ConfigParameter inReader = ReaderImage;
        if (cell.kind == Kind::Download && expected.carriedOut > 0) {
            inReader.fill(0xFF);
            copyBlocks(sent, expected.carriedOut - 1, inReader);
        }
        QCOMPARE(sim.image(reader), inReader);

        // The window: a download holds the encoded controls; a load, what the window held with
        // the blocks read over it.
        config::ConfigParameter inWindow = cell.kind == Kind::Download ? sent : held;
        if (cell.kind == Kind::Load) {
            // The blocks before the failure; a lost reply leaves its block as it was.
            copyBlocks(ReaderImage, expected.succeeds ? n : cell.position, inWindow);
            if (expected.refusedBlock)
                std::ranges::copy(RefusalBytes, inWindow.begin() + 16 * cell.position);
        }
        QCOMPARE(config::ConfigBuffer, inWindow);
        // Only a complete load shows what it read.
        const bool loaded = cell.kind == Kind::Load && expected.succeeds;
        const config::Settings shown = config::decodeSettings(loaded ? ReaderImage : sent);
        QCOMPARE(controlText("EditPostStr"),
                 QString::fromStdU16String(config::fromWindows1252(shown.text("EditPostStr"))));

        // The next Download searches anew exactly when the reader was left closed, and goes
        // through from the erase.
        sim.clear_refusals(reader);
        sim.plug(reader);
        const int searchesBefore = sim.counters().enumerations;
        const int nextFirst = sim.command_count();
        form->ButtonDownload->click();
        log << downloadHeader << ok << "";
        QCOMPARE(logLines(*form), log);
        QCOMPARE(sim.counters().enumerations - searchesBefore, expected.readerOpen ? 0 : 1);
        // It encodes the controls over what the window holds, a failed load's blocks included.
        config::ConfigParameter nextSent = inWindow;
        config::encodeSettings(shown, nextSent);
        expectCommands(Kind::Download, nextFirst, commandsOf(Kind::Download), nextSent);
        QCOMPARE(sim.image(reader), nextSent);
    }
};

QTEST_MAIN(TransferFaultTableTest)
#include "TransferFaultTableTest.moc"
