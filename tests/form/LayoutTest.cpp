// The window as data: the rows, their parents, tab orders and settings, the tab chain and the
// accessible names, as a front end reads them.
#include "form/Layout.h"
#include "form/AccessibleNames.h"
#include "form/TabChain.h"

#include "config/ConfigParameter.h"
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using form::ControlKind;
using form::ControlRow;
using form::formLayout;
using form::Rect;

// Turns row indices into control names, so tab-chain results compare as readable lists.
std::vector<std::string> namesOf(const std::vector<std::size_t>& rows) {
    std::vector<std::string> names;
    for (const std::size_t row : rows) {
        names.push_back(formLayout()[row].name);
    }
    return names;
}

// Looks a control up by name through rowNamed, which throws std::out_of_range for an unknown name.
const ControlRow& row(std::string_view name) {
    return formLayout()[form::rowNamed(name)];
}

// The only kinds a control may name as its parent.
bool isContainer(ControlKind kind) {
    return kind == ControlKind::GroupBox || kind == ControlKind::Page ||
           kind == ControlKind::PageControl;
}

// The kinds of control that can show a setting of each kind.
bool showsSetting(ControlKind control, config::FieldKind field) {
    // A Bit takes only a check box, while a Switch or SwitchOff may also take a radio button. Both
    // code kinds take a combo box, and Text takes an edit.
    switch (field) {
    case config::FieldKind::Bit:
        return control == ControlKind::CheckBox;
    case config::FieldKind::Switch:
    case config::FieldKind::SwitchOff:
        return control == ControlKind::CheckBox || control == ControlKind::RadioButton;
    case config::FieldKind::TrackCode:
    case config::FieldKind::ListCode:
        return control == ControlKind::ComboBox;
    case config::FieldKind::Text:
        return control == ControlKind::Edit;
    }
    // Reached only for a field kind outside the listed values, which counts as unshowable.
    return false;
}

// Rows are ordered so that each parent's index is below its children's. Children of the window
// carry the WindowRow marker instead of a real index.
TEST(FormLayout, ParentsAreContainersBuiltBeforeTheirChildren) {
    const auto& rows = formLayout();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ControlRow& control = rows[i];
        SCOPED_TRACE(control.name);
        if (control.parent == form::WindowName) {
            EXPECT_EQ(control.parentRow, form::WindowRow);
            continue;
        }
        // ASSERT, because rows[control.parentRow] is read next and must be in range.
        ASSERT_LT(control.parentRow, i);
        const ControlRow& parent = rows[control.parentRow];
        EXPECT_EQ(parent.name, control.parent);
        // A page stands in a page control and nothing else does.
        EXPECT_EQ(control.kind == ControlKind::Page, parent.kind == ControlKind::PageControl);
        EXPECT_TRUE(isContainer(parent.kind));
    }
}

// Every control lies inside its parent's client area (a page's is the page control's, less
// its tabs), so that no control is cut off by a slip in a coordinate.
TEST(FormLayout, EveryControlLiesInsideItsParent) {
    // Pages are skipped; in the sample below a page's geometry is empty.
    for (const ControlRow& control : formLayout()) {
        if (control.kind == ControlKind::Page) {
            continue;
        }
        SCOPED_TRACE(control.name);
        // Top-level controls are bounded by the window's client size.
        form::Size area = form::ClientSize;
        if (control.parentRow != form::WindowRow) {
            const ControlRow* parent = &formLayout()[control.parentRow];
            // A page's children are measured against the page control's width and height.
            if (parent->kind == ControlKind::Page) {
                parent = &formLayout()[parent->parentRow];
            }
            area = {parent->geometry.width, parent->geometry.height};
        }
        const Rect& at = control.geometry;
        EXPECT_GE(at.left, 0);
        EXPECT_GE(at.top, 0);
        EXPECT_GT(at.width, 0);
        EXPECT_GT(at.height, 0);
        // Coordinates are relative to the parent. ButtonLoadFromFile in GroupBox58 reaches
        // 512+70=582 ≤ 671 across and 472+25=497 ≤ 513 down.
        EXPECT_LE(at.left + at.width, area.width);
        EXPECT_LE(at.top + at.height, area.height);
    }
}

// settingRows gives one row index per setting field, in field order. The row's name and setting
// index must match that field, and seen rejects two fields sharing a row.
TEST(FormLayout, EverySettingHasOneControlOfAKindThatShowsIt) {
    const auto& fields = config::settingFields();
    const auto rows = form::settingRows();
    ASSERT_EQ(rows.size(), fields.size());
    std::set<std::size_t> seen;
    for (std::size_t field = 0; field < fields.size(); ++field) {
        const ControlRow& control = formLayout()[rows[field]];
        SCOPED_TRACE(fields[field].name);
        EXPECT_EQ(control.name, fields[field].name);
        EXPECT_EQ(control.setting, field);
        EXPECT_TRUE(showsSetting(control.kind, fields[field].kind));
        EXPECT_TRUE(seen.insert(rows[field]).second);
    }
    // And no other control claims a setting.
    const auto claiming = std::ranges::count_if(
        formLayout(), [](const ControlRow& control) { return control.setting.has_value(); });
    // Together with the one-to-one check above, this count means only those rows carry a setting.
    EXPECT_EQ(static_cast<std::size_t>(claiming), fields.size());
}

// Tab order 0 leaves a control out of the chain, as for the labels, pages and progress bar in the
// sample. After sorting, each parent's orders must run exactly 1..n, with no gap or repeat.
TEST(FormLayout, TabOrdersCountFromOneWithinEachParent) {
    std::map<std::size_t, std::vector<int>> orders;
    for (const ControlRow& control : formLayout()) {
        if (control.tabOrder > 0) {
            orders[control.parentRow].push_back(control.tabOrder);
        }
    }
    for (auto& [parent, tabOrders] : orders) {
        SCOPED_TRACE(parent == form::WindowRow ? "the window" : formLayout()[parent].name);
        std::ranges::sort(tabOrders);
        for (std::size_t i = 0; i < tabOrders.size(); ++i) {
            EXPECT_EQ(tabOrders[i], static_cast<int>(i) + 1);
        }
    }
}

// Expected values for one row; tab 0 means outside the chain, and flags hold form flag bits.
struct Placed {
    const char* name;
    ControlKind kind;
    const char* parent;
    Rect geometry;
    const char* caption;
    int tabOrder;
    unsigned flags;
};

// A sample across the window, the generated format pages most of all.
TEST(FormLayout, ControlsStandWhereTheyBelong) {
    using enum ControlKind;
    // clang-format off
    const Placed placed[] = {
        // name,                 kind,        parent,          geometry,              caption,                          tab, flags
        {"GroupBox58",           GroupBox,    "Form1",         {10, 0, 671, 513},     "",                               1,   0},
        {"ProgressBar1",         ProgressBar, "Form1",         {136, 424, 449, 17},   "",                               0,   form::Hidden},
        {"ButtonLoad",           Button,      "GroupBox52",    {576, 56, 73, 25},     "&Load from RD",                  2,   0},
        {"ButtonLoadFromFile",   Button,      "GroupBox58",    {512, 472, 70, 25},    "Load &from File",                5,   form::Disabled},
        {"CheckBoxJIS",          CheckBox,    "GroupBox49",    {16, 72, 97, 17},      "JIS Format",                     4,   form::Disabled},
        {"CheckBoxBA2B",         CheckBox,    "GroupBox49",    {128, 72, 97, 17},     "BA(SS)=B",                       7,   form::Hidden},
        {"RadioButtonALTKEY",    RadioButton, "GroupBox53",    {24, 24, 209, 17},     "ALT_ASC (For Not_USA_Keyboard)", 2,   0},
        {"EditErrorStr",         Edit,        "GroupBox59",    {144, 92, 97, 21},     "",                               1,   form::KeepSelection},
        {"TabSheetCADMV",        Page,        "PageControlTrack", {},                 "CADMV",                          0,   0},
        {"GroupBoxISO1",         GroupBox,    "TabSheetISO",   {16, 16, 289, 97},     "",                               1,   0},
        {"GroupBoxJIS3",         GroupBox,    "TabSheetJIS",   {16, 240, 289, 97},    "",                               1,   0},
        {"GroupBoxAAMVA1",       GroupBox,    "TabSheetAAMVA", {16, 16, 289, 97},     "",                               3,   0},
        {"CheckBoxCADMV2",       CheckBox,    "TabSheetCADMV", {32, 128, 65, 17},     "TRACK2",                         5,   form::Opaque},
        {"CheckBoxAAMVALRC2",    CheckBox,    "GroupBoxAAMVA2",{16, 56, 97, 17},      "LRC Data",                       5,   0},
        {"LabelSuffixISO3",      Label,       "GroupBoxISO3",  {120, 56, 37, 13},     "SUFFIX",                         0,   0},
        {"EditPrefixCADMV1",     Edit,        "GroupBoxCADMV1",{168, 24, 100, 21},    "",                               1,   0},
        {"EditSuffixJIS3",       Edit,        "GroupBoxJIS3",  {168, 56, 100, 21},    "",                               2,   0},
    };
    // clang-format on
    for (const Placed& expected : placed) {
        SCOPED_TRACE(expected.name);
        // row throws if the name is missing, so a renamed control fails here by exception.
        const ControlRow& control = row(expected.name);
        EXPECT_EQ(control.kind, expected.kind);
        EXPECT_EQ(control.parent, expected.parent);
        EXPECT_EQ(control.geometry, expected.geometry);
        EXPECT_EQ(control.caption, expected.caption);
        EXPECT_EQ(control.tabOrder, expected.tabOrder);
        EXPECT_EQ(control.flags, expected.flags);
    }
    // Each format page has groups 1 to 3 only, so a fourth group's name is unknown.
    EXPECT_THROW(form::rowNamed("GroupBoxISO4"), std::out_of_range);
}

// Every control with the SettingsEdit font must also hold a setting. Exactly 28 such controls
// exist.
TEST(FormLayout, OnlyTheSettingsEditsTakeTheirOwnFont) {
    std::vector<std::string> edits;
    for (const ControlRow& control : formLayout()) {
        if (control.font() == form::FontRole::SettingsEdit) {
            edits.push_back(control.name);
            EXPECT_TRUE(control.setting.has_value()) << control.name;
        }
    }
    EXPECT_EQ(edits.size(), 4u + 24u);
    // Memo1 keeps the window font.
    EXPECT_EQ(row("Memo1").font(), form::FontRole::Window);
}

// Entries come from the control's setting text as they stand: an empty last entry and a trailing
// space are kept.
TEST(FormLayout, ListsTakeTheirEntriesFromTheirSettings) {
    EXPECT_EQ(form::listItems(row("ComboBoxEnter")),
              (std::vector<std::string>{"none", "for each track [ENTER1]",
                                        "for a swipe date [ENTER2]", ""}));
    // at(2) throws if the list has fewer than three entries.
    EXPECT_EQ(form::listItems(row("ComboBoxTK3")).at(2), "Enable/Required (Error if blank) ");
    EXPECT_EQ(form::listItems(row("ComboBoxError")).size(), 4u);
    // The radio button's setting names two choices, but it is no list.
    EXPECT_TRUE(form::listItems(row("RadioButtonALTKEY")).empty());
}

// The order Tab walks: the settings area (the page control's tabs, every page's controls in
// page order, the three groups of the left column, the buttons), then the log area.
TEST(TabChain, WalksTheWindowInTabOrder) {
    // Built in the order the comment above gives, starting with the page control and the controls
    // that precede the format pages.
    std::vector<std::string> expected = {"PageControlTrack", "EditErrorStr", "EditEmptyStr",
                                         "EditPreStr",       "EditPostStr",  "ComboBoxTK1",
                                         "ComboBoxTK2",      "ComboBoxTK3"};
    // Per format page, ISO visits its groups 1, 2, 3 and the others 3, 2, 1, which matches
    // GroupBoxCADMV3 leading TabSheetCADMV's order below. Each group gives prefix, suffix, SS, ES,
    // then LRC, and then come the page's three track check boxes.
    for (const std::string format : {"ISO", "AAMVA", "CADMV", "JIS"}) {
        const std::vector<char> groups =
            format == "ISO" ? std::vector<char>{'1', '2', '3'} : std::vector<char>{'3', '2', '1'};
        for (const char n : groups) {
            for (const std::string& name :
                 {"EditPrefix" + format + n, "EditSuffix" + format + n,
                  "CheckBox" + format + "SS" + n, "CheckBox" + format + "ES" + n,
                  "CheckBox" + format + "LRC" + n}) {
                expected.push_back(name);
            }
        }
        for (const char n : {'1', '2', '3'}) {
            expected.push_back("CheckBox" + format + n);
        }
    }
    // The left column's groups, then Memo1 ahead of the buttons of GroupBox52.
    for (const char* name :
         {"CheckBoxISO", "CheckBoxAAMVA", "CheckBoxCADMV", "CheckBoxJIS", "CheckBoxSSES_DC",
          "CheckBox7BitTK2", "CheckBoxBA2B", "RadioButtonMAPKEY", "RadioButtonALTKEY",
          "ComboBoxError", "ComboBoxEnter", "CheckBoxBeep", "ButtonLoadFromFile",
          "ButtonSaveToFile", "ButtonDefault", "Memo1", "ButtonLoad", "ButtonDownload",
          "ButtonStop"}) {
        expected.push_back(name);
    }
    EXPECT_EQ(namesOf(form::windowTabChain()), expected);
}

// tabOrderOf lists a parent's direct children that have a positive tab order, ascending. At window
// level GroupBox58 (tab 1) precedes GroupBox52.
TEST(TabChain, PerParentFollowsTheTabOrder) {
    EXPECT_EQ(namesOf(form::tabOrderOf(form::WindowRow)),
              (std::vector<std::string>{"GroupBox58", "GroupBox52"}));
    EXPECT_EQ(namesOf(form::tabOrderOf(form::rowNamed("GroupBox52"))),
              (std::vector<std::string>{"Memo1", "ButtonLoad", "ButtonDownload", "ButtonStop"}));
    EXPECT_EQ(namesOf(form::tabOrderOf(form::rowNamed("TabSheetCADMV"))),
              (std::vector<std::string>{"GroupBoxCADMV3", "GroupBoxCADMV2", "GroupBoxCADMV1",
                                        "CheckBoxCADMV1", "CheckBoxCADMV2", "CheckBoxCADMV3"}));
    // Pages are reached through their page control, labels never.
    EXPECT_TRUE(form::tabOrderOf(form::rowNamed("PageControlTrack")).empty());
    EXPECT_EQ(namesOf(form::tabOrderOf(form::rowNamed("GroupBox60"))),
              (std::vector<std::string>{"ComboBoxError", "ComboBoxEnter", "CheckBoxBeep"}));
}

// Each entry names one focusable, non-label control. Spoken names are unique, and no control is
// named twice. Any label must be a Label with the same parent as its control.
TEST(AccessibleNames, NameFocusableControlsOnceWithTheLabelBesideThem) {
    std::set<std::string> spoken;
    std::set<std::size_t> named;
    for (const form::AccessibleName& entry : form::accessibleNames()) {
        const ControlRow& control = formLayout()[entry.control];
        SCOPED_TRACE(control.name);
        EXPECT_NE(control.kind, ControlKind::Label);
        EXPECT_GT(control.tabOrder, 0);
        EXPECT_TRUE(spoken.insert(entry.name).second) << entry.name;
        EXPECT_TRUE(named.insert(entry.control).second);
        if (entry.label) {
            const ControlRow& label = formLayout()[*entry.label];
            EXPECT_EQ(label.kind, ControlKind::Label);
            EXPECT_EQ(label.parentRow, control.parentRow);
        }
    }
    // 14 of the general controls, 6 per track of each format.
    EXPECT_EQ(named.size(), 14u + 72u);
}

// Maps control name to its spoken name and its label's name, or "" when it has no label.
TEST(AccessibleNames, SayWhatTheControlSets) {
    std::map<std::string, std::pair<std::string, std::string>> byControl;
    for (const form::AccessibleName& entry : form::accessibleNames()) {
        byControl[formLayout()[entry.control].name] = {
            entry.name, entry.label ? formLayout()[*entry.label].name : ""};
    }
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"EditPrefixISO1", {"ISO track 1 prefix", "LabelPrefixISO1"}},
        {"EditSuffixJIS3", {"JIS track 3 suffix", "LabelSuffixJIS3"}},
        {"CheckBoxAAMVASS2", {"AAMVA track 2 start sentinel", ""}},
        {"CheckBoxCADMVLRC1", {"CADMV track 1 LRC", ""}},
        {"CheckBoxISO2", {"ISO track 2", ""}},
        {"ComboBoxTK2", {"Track 2 mode", "Label56"}},
        {"CheckBoxBeep", {"Beep", "Label2"}},
        {"Memo1", {"Message log", ""}},
    };
    for (const auto& [control, name] : expected) {
        // operator[] inserts an empty pair for a control that has no entry, so a missing entry
        // fails the comparison instead of throwing.
        EXPECT_EQ(byControl[control], name) << control;
    }
    // Buttons and the card-type boxes are named by their captions.
    EXPECT_FALSE(byControl.contains("ButtonDownload"));
    // contains is used here, since operator[] would add the name.
    EXPECT_FALSE(byControl.contains("CheckBoxCADMV"));
}

} // namespace
