// The main window, driven headless: start-up state, reset, clear, keyboard and layout.
#include "Unit1.h"
#include "WindowTestSupport.h"

#include "config/ConfigParameter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

namespace {

// The focus widget's control name; the page control's tab row counts as the page control.
QString focusName(const QWidget& window) {
    QWidget* const focus = window.focusWidget();
    if (!focus)
        return "<none>";
    // The tab row is a child of the page control, so its parent's name is reported and a Tab that
    // lands on the page tabs reads as PageControlTrack.
    if (qobject_cast<QTabBar*>(focus))
        return focus->parentWidget()->objectName();
    return focus->objectName();
}

// Presses Tab on whichever widget holds focus at each step and records where focus went after each
// press; the starting widget itself is not in the list, so callers set or wait for a focus first.
QStringList tabWalk(QWidget& window, int steps) {
    QStringList names;
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
        names << focusName(window);
    }
    return names;
}

} // namespace

// Each test gets a fresh window from init and loses it in cleanup, but config::ConfigBuffer is a
// global that outlives the window, so tests that change it set what they check themselves or press
// Default.
class WindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;

    // qFatal ends the whole run on a missing name, so a renamed control fails at the lookup rather
    // than as a null pointer in a later check.
    template <typename T> T* find(const QString& name) const {
        auto* const control = form->findChild<T*>(name);
        if (!control)
            qFatal("no control %s", qPrintable(name));
        return control;
    }

    // Focus, key, visibility and scroll-bar checks need a shown, active window; a failing QVERIFY
    // here returns only from this helper, so the calling test records the failure and goes on.
    void showActive() {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

private slots:
    void init() { form = std::make_unique<TForm1>(); }
    void cleanup() { form.reset(); }

    // Construction alone must log the reset lines, leave the image at the defaults, select the
    // General page and set the global Form1 to this window.
    void startsWithTheResetAndTheDefaults() {
        QCOMPARE(Form1, form.get());
        QCOMPARE(form->windowTitle(), QString("Veltrane"));
        QCOMPARE(logLines(*form), resetLines);
        QCOMPARE(config::ConfigBuffer, config::DefaultConfig);
        QCOMPARE(form->PageControlTrack->currentIndex(), 0);
        QCOMPARE(form->PageControlTrack->tabText(0), QString("General"));

        // Check boxes and a radio button are read alike through QAbstractButton; the name is the
        // failure message.
        for (const char* name : {"CheckBoxISO", "CheckBoxAAMVA", "CheckBoxCADMV", "CheckBoxBeep",
                                 "RadioButtonMAPKEY", "CheckBoxJIS2", "CheckBoxCADMV3"})
            QVERIFY2(find<QAbstractButton>(name)->isChecked(), name);
        for (const char* name : {"CheckBoxJIS", "CheckBox7BitTK2", "RadioButtonALTKEY",
                                 "CheckBoxISOSS1", "CheckBoxAAMVAES2", "CheckBoxJISLRC3"})
            QVERIFY2(!find<QAbstractButton>(name)->isChecked(), name);
        QCOMPARE(find<QComboBox>("ComboBoxTK2")->currentText(), QString("Enable"));
        // The error list's default is checked by index, 2, not by text.
        QCOMPARE(find<QComboBox>("ComboBoxError")->currentIndex(), 2);
        QCOMPARE(find<QComboBox>("ComboBoxEnter")->currentText(),
                 QString("for a swipe date [ENTER2]"));
        QCOMPARE(find<QLineEdit>("EditEmptyStr")->text(), QString("N"));
        QCOMPARE(find<QLineEdit>("EditPostStr")->text(), QString());
        QCOMPARE(find<QLineEdit>("EditPrefixJIS3")->text(), QString("+"));
        QCOMPARE(find<QLineEdit>("EditSuffixAAMVA1")->text(), QString("?"));
    }

    void hiddenAndDisabledControls() {
        showActive();
        // These controls exist but stay hidden in a shown window; the progress bar appears only
        // during a transfer.
        for (const char* name :
             {"CheckBox7BitTK2", "CheckBoxSSES_DC", "CheckBoxBA2B", "ProgressBar1"})
            QVERIFY2(!find<QWidget>(name)->isVisible(), name);
        // The file buttons and CheckBoxJIS are shown but disabled, while the JIS page and its
        // edits remain usable.
        for (const char* name : {"CheckBoxJIS", "ButtonLoadFromFile", "ButtonSaveToFile"}) {
            QVERIFY2(find<QWidget>(name)->isVisible(), name);
            QVERIFY2(!find<QWidget>(name)->isEnabled(), name);
        }
        QVERIFY(find<QWidget>("TabSheetJIS")->isEnabled());
        QVERIFY(find<QWidget>("EditPrefixJIS1")->isEnabled());
        QCOMPARE(form->ProgressBar1->minimum(), 0);
        QCOMPARE(form->ProgressBar1->maximum(), 100);
        // The bar sits on the scrolled client, not directly on the window.
        QCOMPARE(form->ProgressBar1->parentWidget(), form->Client);
    }

    void listItemsAndNoSelection() {
        // ComboBoxEnter has four entries, the last with empty text, so index 3 shows nothing yet
        // is still a selection, unlike index -1.
        auto* const enter = find<QComboBox>("ComboBoxEnter");
        QCOMPARE(enter->count(), 4);
        QCOMPARE(enter->itemText(3), QString());
        QCOMPARE(find<QComboBox>("ComboBoxTK3")->itemText(2),
                 QString("Enable/Required (Error if blank) "));
        QVERIFY(!enter->isEditable());

        // An image whose codes name no entry leaves the lists empty; encode writes them back.
        config::ConfigBuffer[config::offset::TrackIdModes] = 0x5C;
        // An error mode of 9 and a track byte of 0x5C are codes the lists cannot fully show.
        config::ConfigBuffer[config::offset::TrackErrorMode] = 9;
        config::ConfigBuffer[config::offset::AddEnterMode] = 3;
        // Decoding 0x5C leaves ComboBoxTK1 at index 1 but ComboBoxTK3 with no entry (-1, empty
        // text), and the error list with none.
        form->ButtonGetBuffClick(form.get());
        QCOMPARE(find<QComboBox>("ComboBoxTK1")->currentIndex(), 1);
        QCOMPARE(find<QComboBox>("ComboBoxTK3")->currentIndex(), -1);
        QCOMPARE(find<QComboBox>("ComboBoxTK3")->currentText(), QString());
        QCOMPARE(find<QComboBox>("ComboBoxError")->currentIndex(), -1);
        QCOMPARE(enter->currentIndex(), 3);
        // The image is reset before encoding so each value checked afterwards must have come from
        // the controls.
        config::ConfigBuffer = config::DefaultConfig;
        form->ButtonSetBuffClick(form.get());
        // The track byte returns as 0x5C although TK3 shows nothing, while the error list with no
        // selection encodes as 0xFF rather than the 9 it was decoded from.
        QCOMPARE(config::ConfigBuffer[config::offset::TrackIdModes], 0x5C);
        QCOMPARE(config::ConfigBuffer[config::offset::TrackErrorMode], 0xFF);
        QCOMPARE(config::ConfigBuffer[config::offset::AddEnterMode], 3);
    }

    void radioPairFollowsTheImage() {
        auto* const alt = find<QRadioButton>("RadioButtonALTKEY");
        auto* const map = find<QRadioButton>("RadioButtonMAPKEY");
        // A mode of 7 decodes as ALTKEY and 0 as MAPKEY; encoding ALTKEY writes 1, so the 7 does
        // not survive a round trip.
        config::ConfigBuffer[config::offset::KeypressMode] = 7;
        form->ButtonGetBuffClick(form.get());
        QVERIFY(alt->isChecked());
        QVERIFY(!map->isChecked());
        config::ConfigBuffer[config::offset::KeypressMode] = 0;
        form->ButtonGetBuffClick(form.get());
        QVERIFY(map->isChecked());
        QVERIFY(!alt->isChecked());
        // Clicking ALTKEY unchecks MAPKEY: the two are exclusive.
        alt->click();
        QVERIFY(!map->isChecked());
        form->ButtonSetBuffClick(form.get());
        QCOMPARE(config::ConfigBuffer[config::offset::KeypressMode], 1);
    }

    void textsKeepEveryByte() {
        // Every byte 0x01-0xFF survives decode into an edit and encode back.
        for (int first = 1; first < 256; first += 8) {
            // Eight bytes per pass into the CADMV track 2 suffix; passes start at 1, 9, … 249, and
            // the min turns the last pass's 256 into 255, giving 249 to 255 then 255 again.
            for (int i = 0; i < 8; ++i)
                config::ConfigBuffer[config::trackSuffixOffset(config::CADMV, 2) + i] =
                    static_cast<std::uint8_t>(std::min(first + i, 255));
            // A decode followed by an encode must reproduce the image byte for byte.
            const config::ConfigParameter before = config::ConfigBuffer;
            form->ButtonGetBuffClick(form.get());
            form->ButtonSetBuffClick(form.get());
            QCOMPARE(config::ConfigBuffer, before);
        }
        // Characters are stored as Windows-1252: Ä is 0xC4 and € is 0x80, while 中 has no code and
        // becomes '?', followed by a 0 byte.
        find<QLineEdit>("EditErrorStr")->setText(QString::fromUtf8("Ä€中"));
        form->ButtonSetBuffClick(form.get());
        const auto* const field = &config::ConfigBuffer[config::offset::ErrorMsgString];
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(field), 4), QByteArray("\xC4\x80?\0", 4));
    }

    void textStopsAtAnEmbeddedNul_data() {
        // The NUL is tried both set directly and arriving through the clipboard with paste().
        QTest::addColumn<bool>("pasted");
        QTest::newRow("set") << false;
        QTest::newRow("pasted") << true;
    }

    // The edits accept a U+0000; encode writes nothing after it, so what the image holds is
    // what a decode shows.
    void textStopsAtAnEmbeddedNul() {
        QFETCH(bool, pasted);
        // The QString keeps the U+0000 in the middle, so the edit holds five characters.
        const QString text = QString("AB") + QChar(0) + QString("CD");
        auto* const edit = find<QLineEdit>("EditPrefixAAMVA2");
        if (pasted) {
            edit->clear();
            QGuiApplication::clipboard()->setText(text);
            edit->paste();
        } else {
            edit->setText(text);
        }
        QCOMPARE(edit->text(), text);

        // Filling with 0x55 shows which bytes the encode writes: the six after AB come out as 0,
        // so the prefix field is padded to eight bytes, and the ninth byte is the suffix field's
        // default '?'.
        config::ConfigBuffer.fill(0x55);
        form->ButtonSetBuffClick(form.get());
        const auto at = config::trackPrefixOffset(config::AAMVA, 2);
        const auto* const field = &config::ConfigBuffer[at];
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(field), 9),
                 QByteArray("AB\0\0\0\0\0\0?", 9)); // the suffix follows directly

        // Decoding shows only AB, and encoding that again gives the same image, so nothing after
        // the NUL is kept anywhere.
        form->ButtonGetBuffClick(form.get());
        QCOMPARE(edit->text(), QString("AB"));
        const config::ConfigParameter encoded = config::ConfigBuffer;
        form->ButtonSetBuffClick(form.get());
        QCOMPARE(config::ConfigBuffer, encoded);
    }

    // A check box, list, edit and radio button are each changed and the image filled with 0x11, so
    // Default must restore every kind of control as well as the image.
    void defaultResetsChangedControls() {
        find<QCheckBox>("CheckBoxISO")->setChecked(false);
        find<QComboBox>("ComboBoxTK1")->setCurrentIndex(2);
        find<QLineEdit>("EditPrefixCADMV2")->setText("XYZ");
        find<QRadioButton>("RadioButtonALTKEY")->setChecked(true);
        config::ConfigBuffer.fill(0x11);

        form->ButtonDefault->click();

        QVERIFY(find<QCheckBox>("CheckBoxISO")->isChecked());
        QCOMPARE(find<QComboBox>("ComboBoxTK1")->currentIndex(), 1);
        QCOMPARE(find<QLineEdit>("EditPrefixCADMV2")->text(), QString(";"));
        QVERIFY(find<QRadioButton>("RadioButtonMAPKEY")->isChecked());
        QCOMPARE(config::ConfigBuffer, config::DefaultConfig);
        // Default logs the reset lines a second time after the start-up ones.
        QCOMPARE(logLines(*form), resetLines + resetLines);
        // Encoding the restored controls gives the defaults again, so controls and image agree
        // after a reset.
        form->ButtonSetBuffClick(form.get());
        QCOMPARE(config::ConfigBuffer, config::DefaultConfig);
    }

    void focusTimerPutsTheFocusInTheLogOnce() {
        // Timer2 runs from construction with a 1 ms interval; once the window is shown its tick
        // moves focus to the log and the timer stops.
        QVERIFY(form->Timer2->isActive());
        QCOMPARE(form->Timer2->interval(), 1);
        showActive();
        QTRY_COMPARE(form->focusWidget(), form->Memo1);
        QVERIFY(!form->Timer2->isActive());

        // Focus moved elsewhere stays there for 20 ms, showing the timer does not fire a second
        // time.
        form->ButtonDefault->setFocus();
        QTest::qWait(20);
        QCOMPARE(form->focusWidget(), form->ButtonDefault);
    }

    void aTickBeforeTheWindowIsShownWaitsForIt() {
        // As when a dialog is open during start-up: the tick comes while the window is hidden.
        QTRY_VERIFY(!form->Timer2->isActive());
        QVERIFY(!form->isVisible());
        showActive();
        QTRY_COMPARE(form->focusWidget(), form->Memo1);
    }

    void clearEmptiesTheLogAndFocusesIt() {
        showActive();
        // Focus starts on another button so the check shows that Clear moves it to the log; Clear
        // leaves the image untouched.
        form->ButtonDefault->setFocus();
        form->ButtonStop->click();
        QCOMPARE(form->Memo1->toPlainText(), QString());
        QCOMPARE(form->focusWidget(), form->Memo1);
        QCOMPARE(config::ConfigBuffer, config::DefaultConfig);
    }

    void altShortcutsPressTheEnabledButtons() {
        showActive();
        // Alt+D and Alt+L start transfers: they are pressed where a reader is simulated.
        QSignalSpy download(form->ButtonDownload, &QPushButton::clicked);
        QSignalSpy load(form->ButtonLoad, &QPushButton::clicked);

        // No control answers Alt+A: after 300 ms the log still holds only the start-up lines.
        QTest::keyClick(form.get(), Qt::Key_A, Qt::AltModifier);
        QTest::qWait(300);
        QCOMPARE(logLines(*form), resetLines);

        // "Load &from File" is disabled, so Alt+F goes to "De&fault".
        QTest::keyClick(form.get(), Qt::Key_F, Qt::AltModifier);
        QTRY_COMPARE(logLines(*form), resetLines + resetLines);

        // Alt+C reaches ButtonStop, which clears the log and focuses it; neither transfer button
        // fired along the way.
        QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(form->Memo1->toPlainText(), QString());
        QCOMPARE(form->focusWidget(), form->Memo1);
        QCOMPARE(download.count(), 0);
        QCOMPARE(load.count(), 0);
    }

    void tabChainOfTheGeneralPage() {
        showActive();
        // The walk starts from Memo1 and twenty presses bring focus back to Memo1, closing the
        // cycle.
        QTRY_COMPARE(form->focusWidget(), form->Memo1);
        const QStringList expected = {
            "ButtonLoad",    "ButtonDownload", "ButtonStop",        "PageControlTrack",
            "EditErrorStr",  "EditEmptyStr",   "EditPreStr",        "EditPostStr",
            "ComboBoxTK1",   "ComboBoxTK2",    "ComboBoxTK3",       "CheckBoxISO",
            "CheckBoxAAMVA", "CheckBoxCADMV",  "RadioButtonMAPKEY", "ComboBoxError",
            "ComboBoxEnter", "CheckBoxBeep",   "ButtonDefault",     "Memo1"};
        QCOMPARE(tabWalk(*form, expected.size()), expected);
    }

    void radioPairIsOneTabStop() {
        // With ALTKEY checked, the pair is reached at ALTKEY alone and the next press leaves the
        // pair for ComboBoxError.
        find<QRadioButton>("RadioButtonALTKEY")->setChecked(true);
        showActive();
        find<QCheckBox>("CheckBoxCADMV")->setFocus();
        QCOMPARE(tabWalk(*form, 2), QStringList({"RadioButtonALTKEY", "ComboBoxError"}));

        // Focus that lands on the unchecked button, as when a press is released elsewhere,
        // does not make it the tab stop.
        find<QRadioButton>("RadioButtonMAPKEY")->setFocus(Qt::MouseFocusReason);
        find<QCheckBox>("CheckBoxCADMV")->setFocus();
        QCOMPARE(tabWalk(*form, 1), QStringList({"RadioButtonALTKEY"}));
    }

    void tabChainOfAFormatPage_data() {
        // Page indices in PageControlTrack; the groups string gives the order in which the track
        // groups are visited.
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("groups"); // track groups in tab order
        QTest::newRow("ISO top-down") << 1 << "ISO"
                                      << "123";
        QTest::newRow("AAMVA bottom-up") << 2 << "AAMVA"
                                         << "321";
        QTest::newRow("JIS bottom-up") << 4 << "JIS"
                                       << "321";
    }

    void tabChainOfAFormatPage() {
        QFETCH(int, page);
        QFETCH(QString, format);
        QFETCH(QString, groups);
        showActive();
        form->PageControlTrack->setCurrentIndex(page);
        // Focus on the tab row, so the first Tab enters the chosen page.
        form->PageControlTrack->tabBar()->setFocus(Qt::TabFocusReason);

        QStringList expected;
        // Per group: prefix, suffix, then the SS, ES and LRC check boxes; '@' takes the format,
        // and edits get the format before the digit, so ISO track 1 gives EditPrefixISO1 and
        // CheckBoxISOSS1.
        for (QChar n : groups)
            for (const char* part :
                 {"EditPrefix", "EditSuffix", "CheckBox@SS", "CheckBox@ES", "CheckBox@LRC"}) {
                QString name = QString(part).replace("@", format);
                expected << (name.startsWith("Edit") ? name + format + n : name + n);
            }
        // After the groups come the page's three track check boxes, then focus leaves the page for
        // CheckBoxISO.
        expected << "CheckBox" + format + "1"
                 << "CheckBox" + format + "2"
                 << "CheckBox" + format + "3"
                 << "CheckBoxISO";
        QCOMPARE(tabWalk(*form, expected.size()), expected);
    }

    void tabSelectsPrefixTextButNotStringText() {
        find<QLineEdit>("EditErrorStr")->setText("ERR");
        showActive();
        form->PageControlTrack->tabBar()->setFocus(Qt::TabFocusReason);
        // Tabbing into EditErrorStr leaves "ERR" unselected.
        QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(*form), QString("EditErrorStr"));
        QVERIFY(!find<QLineEdit>("EditErrorStr")->hasSelectedText());

        form->PageControlTrack->setCurrentIndex(1);
        find<QLineEdit>("EditPrefixISO2")->setText("AB");
        form->PageControlTrack->tabBar()->setFocus(Qt::TabFocusReason);
        // Tabbing into the first ISO prefix edit selects all of its text, the default '%'.
        QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(*form), QString("EditPrefixISO1"));
        QCOMPARE(find<QLineEdit>("EditPrefixISO1")->selectedText(), QString("%"));
    }

    void controlsStandWhereTheyBelong_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        // Geometries are relative to the named parent widget.
        QTest::addColumn<QRect>("geometry");
        // A sample across the window, the generated format pages most of all.
        const auto row = [](const char* name, const char* parent, QRect geometry) {
            // The control name doubles as the row name.
            QTest::newRow(name) << QString(name) << QString(parent) << geometry;
        };
        row("GroupBox58", "Form1Client", {10, 0, 671, 513});
        row("ProgressBar1", "Form1Client", {136, 424, 449, 17});
        row("ButtonLoad", "GroupBox52", {576, 56, 73, 25});
        row("PageControlTrack", "GroupBox58", {304, 25, 337, 384});
        row("ButtonDefault", "GroupBox58", {440, 472, 70, 25});
        row("RadioButtonALTKEY", "GroupBox53", {24, 24, 209, 17});
        row("EditErrorStr", "GroupBox59", {144, 92, 97, 21});
        row("GroupBoxISO1", "TabSheetISO", {16, 16, 289, 97});
        row("GroupBoxJIS3", "TabSheetJIS", {16, 240, 289, 97});
        row("CheckBoxCADMV2", "TabSheetCADMV", {32, 128, 65, 17});
        row("CheckBoxAAMVALRC2", "GroupBoxAAMVA2", {16, 56, 97, 17});
        row("EditSuffixJIS3", "GroupBoxJIS3", {168, 56, 100, 21});
    }

    void controlsStandWhereTheyBelong() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QWidget* const control = find<QWidget>(name);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(control->parentWidget()->objectName(), parent);
    }

    void pagesInTabOrder() {
        // The client keeps a fixed 687 by 705 size regardless of the window.
        QCOMPARE(form->Client->size(), QSize(687, 705));
        QStringList pages;
        for (int i = 0; i < form->PageControlTrack->count(); ++i)
            pages << form->PageControlTrack->widget(i)->objectName();
        QCOMPARE(pages, QStringList({"TabSheet6", "TabSheetISO", "TabSheetAAMVA", "TabSheetCADMV",
                                     "TabSheetJIS"}));
    }

    void smallerWindowScrolls() {
        showActive();
        auto* const scroll = form->findChild<QScrollArea*>();
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // At 400 by 300 both scroll bars appear, while the client and its controls keep their size
        // and places.
        form->resize(400, 300);
        QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
        QVERIFY(scroll->verticalScrollBar()->isVisible());
        QCOMPARE(form->Client->size(), QSize(687, 705));
        QCOMPARE(find<QWidget>("ButtonStop")->geometry(), QRect(576, 136, 73, 25));
    }

    void wheelChangesOnlyTheFocusedList() {
        showActive();
        auto* const list = find<QComboBox>("ComboBoxTK1");
        // The wheel event is sent directly to the list at its centre, bypassing hit testing.
        const QPoint centre = list->rect().center();
        const auto wheelDown = [&] {
            // A delta of -120 is one notch downward.
            QWheelEvent wheel(centre, list->mapToGlobal(centre), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(list, &wheel);
        };
        form->Memo1->setFocus();
        // An unfocused list ignores the wheel and stays at 1; once focused, the same notch moves
        // it to 2.
        wheelDown();
        QCOMPARE(list->currentIndex(), 1);
        list->setFocus();
        wheelDown();
        QCOMPARE(list->currentIndex(), 2);
    }

    void editsTakeTextOfAnyLength() {
        // A text of 100000 characters is kept whole: the edits set no length limit.
        const QString longText(100000, QChar('x'));
        find<QLineEdit>("EditPrefixISO1")->setText(longText);
        QCOMPARE(find<QLineEdit>("EditPrefixISO1")->text(), longText);
    }

    void logShowsTheNewestLine() {
        showActive();
        // Forty resets make the log long enough to scroll; after scrolling to the top, one more
        // reset must bring the bar back to the bottom.
        for (int i = 0; i < 40; ++i)
            form->ButtonDefault->click();
        auto* const bar = form->Memo1->verticalScrollBar();
        bar->setValue(0);
        form->ButtonDefault->click();
        QCOMPARE(bar->value(), bar->maximum());
    }

    void anExceptionInAHandlerIsShownAndTheWindowGoesOn() {
        showActive();
        // A window that lost a bound control cannot encode; the box says so.
        delete find<QLineEdit>("EditSuffixJIS2");
        SeenBox seen;
        const auto watcher = dismissNextBox(seen);
        form->ButtonDownload->click();
        QCOMPARE(seen.text, QString("the window has no bound control EditSuffixJIS2"));
        QCOMPARE(seen.icon, QMessageBox::Critical);
        form->ButtonStop->click();
        QCOMPARE(form->Memo1->toPlainText(), QString());
    }
};

// Creates the application and runs the private slots in order, with init and cleanup around each
// test.
QTEST_MAIN(WindowTest)
#include "WindowTest.moc"
