#include "FormBuilder.h"

#include "Fonts.h"
#include "SettingsControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <QHash>

#include <algorithm>
#include <limits>

namespace app {
namespace {

class FormBuilder {
public:
    FormBuilder(QWidget* root, const std::vector<ControlSpec>& layout);

private:
    QWidget* create(const ControlSpec& spec);
    void appendTabChain(const QString& parent);

    const std::vector<ControlSpec>& layout_;
    QHash<QString, QWidget*> controls_;
    std::vector<QWidget*> tabChain_; // focusable controls in tab order
};

FormBuilder::FormBuilder(QWidget* root, const std::vector<ControlSpec>& layout)
    : layout_(layout) {
    controls_.insert(WindowName, root);
    for (const ControlSpec& spec : layout_)
        create(spec);

    appendTabChain(WindowName);
    for (std::size_t i = 1; i < tabChain_.size(); ++i)
        QWidget::setTabOrder(tabChain_[i - 1], tabChain_[i]);
}

QWidget* FormBuilder::create(const ControlSpec& spec) {
    QWidget* const parent = controls_.value(spec.parent);
    if (!parent)
        throw std::logic_error("layout names an unknown parent: " + spec.parent.toStdString());

    QWidget* widget = nullptr;
    switch (spec.kind) {
    case ControlKind::GroupBox:
        widget = new QGroupBox(spec.caption, parent);
        break;
    case ControlKind::PageControl:
        widget = new QTabWidget(parent);
        break;
    case ControlKind::Page: {
        auto* const pages = qobject_cast<QTabWidget*>(parent);
        if (!pages)
            throw std::logic_error("a page's parent must be a page control");
        widget = new QWidget(pages);
        pages->addTab(widget, spec.caption);
        break;
    }
    case ControlKind::Label:
        widget = new QLabel(spec.caption, parent);
        break;
    case ControlKind::Edit: {
        QLineEdit* const edit = (spec.flags & KeepSelection) ? new KeepSelectionLineEdit(parent)
                                                             : new QLineEdit(parent);
        edit->setFont(editFont());
        // Any length is accepted; encode decides how much of it reaches the image.
        edit->setMaxLength(std::numeric_limits<int>::max());
        widget = edit;
        break;
    }
    case ControlKind::CheckBox:
        widget = new QCheckBox(spec.caption, parent);
        break;
    case ControlKind::RadioButton:
        widget = new PairRadioButton(spec.caption, parent);
        break;
    case ControlKind::ComboBox: {
        auto* const list = new SettingsComboBox(parent);
        list->addItems(listItems(spec.name));
        widget = list;
        break;
    }
    case ControlKind::Button:
        widget = new QPushButton(spec.caption, parent);
        break;
    case ControlKind::Memo: {
        auto* const memo = new QPlainTextEdit(parent);
        memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setTabChangesFocus(true);
        widget = memo;
        break;
    }
    case ControlKind::ProgressBar: {
        auto* const bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        widget = bar;
        break;
    }
    }

    widget->setObjectName(spec.name);
    if (spec.kind == ControlKind::Label) {
        // Labels size themselves to their text.
        widget->move(spec.geometry.topLeft());
        widget->adjustSize();
    } else if (spec.kind != ControlKind::Page) {
        widget->setGeometry(spec.geometry);
    }
    if (spec.flags & Hidden)
        widget->setVisible(false);
    if (spec.flags & Opaque)
        widget->setAutoFillBackground(true);
    if (spec.flags & Disabled)
        widget->setEnabled(false);
    if (!spec.name.isEmpty())
        controls_.insert(spec.name, widget);
    return widget;
}

void FormBuilder::appendTabChain(const QString& parent) {
    std::vector<const ControlSpec*> children;
    for (const ControlSpec& spec : layout_)
        if (spec.parent == parent && spec.tabOrder > 0)
            children.push_back(&spec);
    std::stable_sort(
        children.begin(), children.end(),
        [](const ControlSpec* a, const ControlSpec* b) { return a->tabOrder < b->tabOrder; });

    for (const ControlSpec* child : children) {
        QWidget* const widget = controls_.value(child->name);
        switch (child->kind) {
        case ControlKind::GroupBox:
            appendTabChain(child->name);
            break;
        case ControlKind::PageControl:
            // The tab row first; only the page in front is reachable, the others are hidden.
            tabChain_.push_back(static_cast<QTabWidget*>(widget)->tabBar());
            for (const ControlSpec& page : layout_)
                if (page.parent == child->name && page.kind == ControlKind::Page)
                    appendTabChain(page.name);
            break;
        default:
            tabChain_.push_back(widget);
            break;
        }
    }
}

} // namespace

void buildForm(QWidget* root, const std::vector<ControlSpec>& layout) {
    const FormBuilder builder(root, layout);
}

} // namespace app
