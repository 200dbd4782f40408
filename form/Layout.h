#pragma once

// The main window as data: one row per control, in the order the controls are created, with
// everything a front end needs to build it in its own toolkit.

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace form {

enum class ControlKind {
    GroupBox,    // a frame with an optional caption
    PageControl, // a row of tabs over pages
    Page,        // a page of a page control; its caption is the tab's text
    Label,
    Edit, // one line of text
    CheckBox,
    RadioButton, // one of an exclusive pair (the bound pair's rule is the binding's)
    ComboBox,    // a drop-down list of fixed entries; nothing can be typed into it
    Button,
    Memo,        // the log: several lines, wrapped, with a vertical scroll bar
    ProgressBar, // horizontal, from 0 to ProgressMaximum, stepped by ProgressStep
};

enum ControlFlag : unsigned {
    Hidden = 1u << 0,
    Disabled = 1u << 1,
    KeepSelection = 1u << 2, // an edit that does not select its text when Tab brings the focus in
    Opaque = 1u << 3,        // paints its background, covering what lies beneath it
};

// The font a control is drawn in: every control takes the window's, but the settings' edits.
enum class FontRole {
    Window,       // a small sans-serif
    SettingsEdit, // fixed width
};

// A role's font: its family, and its characters' height in pixels at 96 dpi. A front end without
// the family takes the nearest it has.
struct Font {
    std::string_view family;
    int pixelHeight;
};

constexpr Font fontOf(FontRole role) {
    return role == FontRole::SettingsEdit ? Font{"Courier", 11} : Font{"MS Sans Serif", 11};
}

// Pixels at 96 dpi; a front end scales them for another setting.
struct Rect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int width = 0;
    int height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// The window itself, as parent of the top-level controls.
inline constexpr std::string_view WindowName = "Form1";
inline constexpr std::size_t WindowRow = static_cast<std::size_t>(-1);

// The window's client area; the controls reach 681 x 697 of it.
inline constexpr Size ClientSize{687, 705};

inline constexpr int ProgressMaximum = 100;
inline constexpr int ProgressStep = 3;

// After this, once, the focus timer puts the keyboard focus in the log.
inline constexpr std::chrono::milliseconds FocusDelay{1};

// One control of the main window. Geometry is relative to the parent's client area (a page's is
// the page control's, below the tabs); tabOrder counts from 1 within the parent (0: not in the
// tab chain). Labels size themselves to their text: their width and height are those at the
// window's font.
struct ControlRow {
    std::string name; // object name; empty for labels that play no role
    ControlKind kind;
    std::string parent; // the parent's name, WindowName for the window itself
    Rect geometry;
    std::string caption; // UTF-8; "&" marks the underlined letter, Alt with it presses a button
    int tabOrder = 0;
    unsigned flags = 0;
    // Filled in when the layout is built:
    std::size_t parentRow = WindowRow;    // the parent's row, WindowRow for the window
    std::optional<std::size_t> setting{}; // a bound control's position in config::settingFields()

    bool has(ControlFlag flag) const { return (flags & flag) != 0; }
    FontRole font() const {
        return kind == ControlKind::Edit ? FontRole::SettingsEdit : FontRole::Window;
    }
};

// Every control of the window, parents before their children, in the order they are created.
const std::vector<ControlRow>& formLayout();

// The row of the control with that name; throws std::out_of_range for a name no row has.
std::size_t rowNamed(std::string_view name);

// The row of each bound control, by its position in config::settingFields().
std::span<const std::size_t> settingRows();

// The pages of a page control (a row), in the order they were made.
std::vector<std::size_t> pagesOf(std::size_t pageControl);

// The fixed entries of a drop-down list, by index: its choices in the settings table.
const std::vector<std::string>& listItems(const ControlRow& list);

} // namespace form
