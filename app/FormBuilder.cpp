/*
 * Turns the form's layout rows into Qt widgets under a given root. buildForm takes the rows in
 * order. For each row, create makes a widget of the row's kind under the widget already built for
 * its parent; buildForm then names it, sets the edit font where the row asks for it, places it and
 * applies its flags. Once every widget exists, the tab chain is linked pair by pair, and the
 * guarded pointers, indexed like the rows, are handed to FormWidgets.
 */
#include "FormBuilder.h"

#include "Fonts.h"
#include "QtText.h"
#include "SettingsControls.h"

#include "form/TabChain.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

#include <limits>

namespace app {
namespace {

QStringList listEntries(const form::ControlRow& row) {
    QStringList entries;
    for (const std::string& entry : form::listItems(row)) {
        entries << qText(entry);
    }
    return entries;
}

// The parent takes ownership through Qt's parent-child tree. A page differs: it is added as a tab
// of its parent, which must be a page control, and its caption becomes the tab's text.
QWidget* create(const form::ControlRow& row, QWidget* parent) {
    using form::ControlKind;
    switch (row.kind) {
    case ControlKind::GroupBox:
        return new QGroupBox(qText(row.caption), parent);
    case ControlKind::PageControl:
        return new QTabWidget(parent);
    case ControlKind::Page: {
        auto* const pages = qobject_cast<QTabWidget*>(parent);
        if (!pages) {
            throw std::logic_error("a page's parent must be a page control");
        }
        auto* const page = new QWidget(pages);
        pages->addTab(page, qText(row.caption));
        return page;
    }
    case ControlKind::Label:
        return new QLabel(qText(row.caption), parent);
    case ControlKind::Edit: {
        QLineEdit* const edit = row.has(form::KeepSelection) ? new KeepSelectionLineEdit(parent)
                                                             : new QLineEdit(parent);
        // Any length is accepted; encode decides how much of it reaches the image.
        edit->setMaxLength(std::numeric_limits<int>::max());
        return edit;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(qText(row.caption), parent);
    case ControlKind::RadioButton:
        return new PairRadioButton(qText(row.caption), parent);
    case ControlKind::ComboBox: {
        auto* const list = new SettingsComboBox(parent);
        list->addItems(listEntries(row));
        return list;
    }
    case ControlKind::Button:
        return new QPushButton(qText(row.caption), parent);
    case ControlKind::Memo: {
        auto* const memo = new QPlainTextEdit(parent);
        // The memo wraps at the widget's width, so it never needs a horizontal scroll bar, and Tab
        // moves the focus on instead of inserting a tab character.
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setTabChangesFocus(true);
        return memo;
    }
    case ControlKind::ProgressBar: {
        auto* const bar = new QProgressBar(parent);
        bar->setRange(0, form::ProgressMaximum);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    }
    // Reached only when kind holds a value none of the cases above handles, since every case
    // returns.
    throw std::logic_error("a control of no known kind: " + row.name);
}

// Sizes labels to their captions the way they have always been sized here: in the
// application's font, as a label not yet inside the window has it; the window's font then
// draws the caption inside that box. One unparented label measures them all, so that the
// window's labels are not laid out on their own, and each caption once: the track pages repeat
// theirs.
class LabelSizer {
public:
    // A known caption costs one hash lookup; a new one is set on the measuring label, and its size
    // hint is stored and returned.
    QSize sizeOf(const QString& caption) {
        const auto known = sizes_.constFind(caption);
        if (known != sizes_.cend()) {
            return *known;
        }
        measure_.setText(caption);
        return *sizes_.insert(caption, measure_.sizeHint());
    }

private:
    QLabel measure_;
    QHash<QString, QSize> sizes_;
};

// Labels keep the row's position but take their size from the measured caption, ignoring the row's
// width and height. Pages are skipped because their tab widget sizes them.
void place(QWidget* widget, const form::ControlRow& row, LabelSizer& labels) {
    const form::Rect& at = row.geometry;
    if (row.kind == form::ControlKind::Label) {
        widget->setGeometry(
            QRect(QPoint(at.left, at.top), labels.sizeOf(static_cast<QLabel*>(widget)->text())));
    } else if (row.kind != form::ControlKind::Page) {
        widget->setGeometry(at.left, at.top, at.width, at.height);
    }
}

} // namespace

// Rows are taken in order, so a row's parentRow must index an earlier row, whose widget is already
// in widgets when it is read.
FormWidgets buildForm(QWidget* root) {
    const auto& rows = form::formLayout();
    std::vector<QPointer<QWidget>> widgets;
    widgets.reserve(rows.size());
    const QFont edits = editFont();
    LabelSizer labels;
    for (const form::ControlRow& row : rows) {
        QWidget* const parent =
            row.parentRow == form::WindowRow ? root : widgets[row.parentRow].data();
        QWidget* const widget = create(row, parent);
        widget->setObjectName(qText(row.name));
        // Only SettingsEdit rows get a font of their own; every other control inherits its
        // parent's font.
        if (row.font() == form::FontRole::SettingsEdit) {
            widget->setFont(edits);
        }
        place(widget, row, labels);
        if (row.has(form::Hidden)) {
            widget->setVisible(false);
        }
        if (row.has(form::Opaque)) {
            widget->setAutoFillBackground(true);
        }
        if (row.has(form::Disabled)) {
            widget->setEnabled(false);
        }
        // Pushed in row order, so widgets[i] stays the widget of rows[i], which FormWidgets
        // lookups by row rely on.
        widgets.emplace_back(widget);
    }

    // A page control's link stands for its row of tabs.
    QWidget* previous = nullptr;
    // The first link only becomes previous; after that, each link is ordered after the one before
    // it. A chain a, b, c gives a before b, then b before c.
    for (const std::size_t row : form::windowTabChain()) {
        QWidget* widget = widgets[row];
        if (rows[row].kind == form::ControlKind::PageControl) {
            widget = static_cast<QTabWidget*>(widget)->tabBar();
        }
        if (previous) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
    // The vector of QPointers moves into FormWidgets, so later lookups see a deleted control as
    // null.
    return FormWidgets(root, std::move(widgets));
}

} // namespace app
