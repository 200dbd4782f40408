// The window as a screen reader sees it: every control that takes the focus has a name that
// says what it sets, no two alike, and every list and edit has the label beside it as buddy.
#include "Unit1.h"

#include "form/AccessibleNames.h"
#include "form/Layout.h"

#include <QAccessible>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Every control that can take the keyboard focus, on whichever page it stands; the radio pair's
// tab stop is its checked button, so each is checked in turn.
QList<QWidget*> focusableControls(TForm1& form) {
    QList<QWidget*> found;
    const auto collect = [&] {
        for (QWidget* const widget : form.findChildren<QWidget*>()) {
            // As the accessibility layer reports it: one that forwards its focus counts too.
            const bool focusable = widget->focusPolicy() != Qt::NoFocus && widget->isEnabled() &&
                                   widget->isVisibleTo(&form);
            if (focusable && !found.contains(widget))
                found << widget;
        }
    };
    QTabWidget* const pages = form.PageControlTrack;
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        collect();
    }
    pages->setCurrentIndex(0);
    for (QRadioButton* const radio : form.findChildren<QRadioButton*>()) {
        radio->setChecked(true);
        collect();
    }
    return found;
}

// The labels that the accessibility layer reports as naming the control.
QList<QAccessibleInterface*> labelsOf(QAccessibleInterface* control) {
    QList<QAccessibleInterface*> labels;
    for (const auto& [other, relation] : control->relations(QAccessible::Label))
        if (other->role() == QAccessible::StaticText)
            labels << other;
    return labels;
}

// The name a screen reader on Linux speaks: there Qt reports a list's current entry as its
// name, and the reader names the list by the label linked to it instead.
QString spokenName(QAccessibleInterface* control) {
    if (control->role() != QAccessible::ComboBox)
        return control->text(QAccessible::Name);
    const QList<QAccessibleInterface*> labels = labelsOf(control);
    return labels.size() == 1 ? labels.front()->text(QAccessible::Name) : QString();
}

// The name on platforms that report a list's accessible name as it is set.
QString setName(QAccessibleInterface* control) {
    if (control->role() != QAccessible::ComboBox)
        return control->text(QAccessible::Name);
    return control->object()->property("accessibleName").toString();
}

QString describe(const QWidget* widget) {
    const QString name = widget->objectName();
    return name.isEmpty() ? QString(widget->metaObject()->className()) + " in " +
                                widget->parentWidget()->objectName()
                          : name;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form;

    // Checks that each control's name is present and that no two are alike.
    void expectPresentAndUnique(QString (*nameOf)(QAccessibleInterface*)) {
        QHash<QString, QString> owners;
        for (QWidget* const control : focusableControls(*form)) {
            QAccessibleInterface* const iface = QAccessible::queryAccessibleInterface(control);
            QVERIFY2(iface, qPrintable(describe(control)));
            const QString name = nameOf(iface).trimmed();
            QVERIFY2(!name.isEmpty(), qPrintable(describe(control) + " has no name"));
            QVERIFY2(!owners.contains(name), qPrintable(describe(control) + " and " +
                                                        owners.value(name) + " are both " + name));
            owners.insert(name, describe(control));
        }
    }

private slots:
    void init() { form = std::make_unique<TForm1>(); }
    void cleanup() { form.reset(); }

    void theWalkReachesEveryNamedControl() {
        const QList<QWidget*> focusable = focusableControls(*form);
        QVERIFY(focusable.size() >= int(form::accessibleNames().size()));
        for (const form::AccessibleName& spec : form::accessibleNames()) {
            const QString name = QString::fromStdString(form::formLayout()[spec.control].name);
            auto* const control = form->findChild<QWidget*>(name);
            QVERIFY2(control, qPrintable(name));
            QVERIFY2(focusable.contains(control), qPrintable(name + " is not focusable"));
        }
    }

    void everyFocusableControlHasAUniqueSpokenName() { expectPresentAndUnique(spokenName); }

    void everyFocusableControlHasAUniqueSetName() { expectPresentAndUnique(setName); }

    void namesSayWhatTheControlSets_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        const auto row = [](const char* control, const char* name) {
            QTest::newRow(control) << QString(control) << QString(name);
        };
        row("EditPrefixISO1", "ISO track 1 prefix");
        row("EditSuffixJIS3", "JIS track 3 suffix");
        row("CheckBoxAAMVASS2", "AAMVA track 2 start sentinel");
        row("CheckBoxCADMVLRC1", "CADMV track 1 LRC");
        row("CheckBoxISO2", "ISO track 2");
        row("ComboBoxTK2", "Track 2 mode");
        row("CheckBoxBeep", "Beep");
        row("EditErrorStr", "Track error message");
        row("Memo1", "Message log");
        row("ButtonDownload", "Download");
        row("ButtonStop", "Clear");
        row("CheckBoxCADMV", "CADMV Format");
    }

    void namesSayWhatTheControlSets() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QAccessibleInterface* const iface =
            QAccessible::queryAccessibleInterface(form->findChild<QWidget*>(control));
        QVERIFY(iface);
        QCOMPARE(setName(iface), name);
    }

    void thePageControlIsNamedByThePageInFront() {
        // Qt names a tab row by its current tab, whatever name it is given.
        QTabWidget* const pages = form->PageControlTrack;
        QAccessibleInterface* const iface = QAccessible::queryAccessibleInterface(pages->tabBar());
        QCOMPARE(iface->text(QAccessible::Name), QString("General"));
        pages->setCurrentIndex(2);
        QCOMPARE(iface->text(QAccessible::Name), QString("AAMVA"));
    }

    void everyListAndEditHasTheLabelBesideItAsBuddy() {
        int checked = 0;
        for (QWidget* const control : focusableControls(*form)) {
            if (!qobject_cast<QComboBox*>(control) && !qobject_cast<QLineEdit*>(control))
                continue;
            ++checked;
            QLabel* buddyOf = nullptr;
            for (QLabel* const label : control->parentWidget()->findChildren<QLabel*>(
                     QString(), Qt::FindDirectChildrenOnly))
                if (label->buddy() == control)
                    buddyOf = label;
            QVERIFY2(buddyOf, qPrintable(describe(control) + " has no buddy label"));
            // Beside it: to its left in the same row, or right above it.
            const QRect label = buddyOf->geometry();
            const QRect edit = control->geometry();
            const bool sameRow = label.left() < edit.left() && label.top() < edit.bottom() &&
                                 edit.top() < label.bottom();
            const bool above = label.bottom() < edit.top() && edit.top() - label.bottom() < 16;
            QVERIFY2(sameRow || above, qPrintable(describe(control) + " and " + buddyOf->text()));

            const QList<QAccessibleInterface*> labels =
                labelsOf(QAccessible::queryAccessibleInterface(control));
            QCOMPARE(labels.size(), 1);
            QCOMPARE(labels.front()->object(), buddyOf);
        }
        // The 4 texts of the "General" page, 24 prefixes and suffixes and the 5 lists.
        QCOMPARE(checked, 33);
    }

    void labelsKeepTheirCaptions() {
        for (const form::ControlRow& spec : form::formLayout()) {
            if (spec.kind != form::ControlKind::Label || spec.name.empty())
                continue;
            auto* const label = form->findChild<QLabel*>(QString::fromStdString(spec.name));
            QVERIFY2(label, spec.name.c_str());
            QCOMPARE(label->text(), QString::fromStdString(spec.caption));
        }
    }
};

QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
