#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

namespace app {

enum class ControlKind {
    GroupBox,
    PageControl,
    Page, // a page of a page control; its caption is the tab's text
    Label,
    Edit,
    CheckBox,
    RadioButton,
    ComboBox,
    Button,
    Memo,
    ProgressBar,
};

enum ControlFlag : unsigned {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    KeepSelection = 1u << 2, // an edit that does not select its text when Tab brings the focus in
    Opaque = 1u << 3,        // paints its background, covering what lies beneath it
};

// One control of the main window, as laid out at 96 dpi. Geometry is relative to the parent's
// client area; tabOrder counts from 1 within the parent (0: not in the tab chain).
struct ControlSpec {
    QString name; // object name; empty for labels that play no role
    ControlKind kind;
    QString parent; // the window itself is "Form1"
    QRect geometry;
    QString caption;
    int tabOrder = 0;
    unsigned flags = 0;
};

inline const QString WindowName = QStringLiteral("Form1");

// Every control of the window, parents before their children.
const std::vector<ControlSpec>& formLayout();

// The fixed entries of a drop-down list: its choices in the settings table.
QStringList listItems(const QString& comboName);

} // namespace app
