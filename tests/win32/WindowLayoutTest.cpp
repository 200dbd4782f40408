// The window's controls as the layout gives them, at 96 dpi: class, parent, geometry, caption,
// font, visibility and enabled state; and the tab chain, as the dialog keys walk it.
#include "WindowTestSupport.h"

#include "win32/WideText.h"

#include "form/Layout.h"
#include "form/TabChain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

namespace {

using form::ControlKind;

struct ExpectedClass {
    std::wstring name;   // as GetClassName gives it
    LONG_PTR buttonType; // BS_TYPEMASK's part of a button's style
};

// clang-format off
const std::map<ControlKind, ExpectedClass> classes = {
    {ControlKind::GroupBox,    {L"Button",          BS_GROUPBOX}},
    {ControlKind::PageControl, {L"SysTabControl32", 0}},
    {ControlKind::Page,        {L"VeltranePage",    0}},
    {ControlKind::Label,       {L"Static",          0}},
    {ControlKind::Edit,        {L"Edit",            0}},
    {ControlKind::CheckBox,    {L"Button",          BS_AUTOCHECKBOX}},
    {ControlKind::RadioButton, {L"Button",          BS_AUTORADIOBUTTON}},
    {ControlKind::ComboBox,    {L"ComboBox",        0}},
    {ControlKind::Button,      {L"Button",          BS_PUSHBUTTON}},
    {ControlKind::Memo,        {L"Edit",            0}},
    {ControlKind::ProgressBar, {L"msctls_progress32", 0}},
};
// clang-format on

std::wstring classOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

LONG_PTR styleOf(HWND window) {
    return GetWindowLongPtrW(window, GWL_STYLE);
}

form::Rect geometryIn(HWND window, HWND parent) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

std::wstring tabText(HWND pages, int index) {
    wchar_t text[64] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    SendMessageW(pages, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return text;
}

class WindowLayout : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        win32::initCommonControls();
        window = std::make_unique<win32::MainWindow>();
    }
    static void TearDownTestSuite() { window.reset(); }

    static HWND windowOf(std::size_t row) {
        return row == form::WindowRow ? window->handle() : window->control(row);
    }

    static std::unique_ptr<win32::MainWindow> window;
};

std::unique_ptr<win32::MainWindow> WindowLayout::window;

TEST_F(WindowLayout, TheClientAreaIsTheLayoutsAt96Dpi) {
    ASSERT_EQ(window->dpi(), 96u);
    RECT client{};
    GetClientRect(window->handle(), &client);
    EXPECT_EQ(client.right, form::ClientSize.width);
    EXPECT_EQ(client.bottom, form::ClientSize.height);
    EXPECT_EQ(windowTextUtf8(window->handle()), "Veltrane");
}

TEST_F(WindowLayout, EveryRowIsAChildWindowOfItsClassWhereTheLayoutPutsIt) {
    const auto& rows = form::formLayout();
    std::map<std::size_t, int> pagesSeen;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const form::ControlRow& control = rows[row];
        SCOPED_TRACE(control.name.empty() ? control.caption : control.name);
        HWND const hwnd = window->control(row);
        ASSERT_TRUE(IsWindow(hwnd));
        const ExpectedClass& expected = classes.at(control.kind);
        EXPECT_EQ(classOf(hwnd), expected.name);
        if (expected.name == L"Button") {
            EXPECT_EQ(styleOf(hwnd) & BS_TYPEMASK, expected.buttonType);
        }
        EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_ID), win32::FormControls::idOf(row));
        EXPECT_EQ(IsWindowEnabled(hwnd) != FALSE, !control.has(form::Disabled));

        if (control.kind == ControlKind::Page) {
            // Beside its page control, over the display area, with its caption on its tab: the
            // first page in front, the others hidden.
            HWND const pages = window->control(control.parentRow);
            EXPECT_EQ(GetParent(hwnd), GetParent(pages));
            const int index = pagesSeen[control.parentRow]++;
            EXPECT_EQ(tabText(pages, index), win32::wide(control.caption));
            EXPECT_EQ((styleOf(hwnd) & WS_VISIBLE) != 0, index == 0);
            RECT area{};
            GetClientRect(pages, &area);
            SendMessageW(pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
            MapWindowPoints(pages, GetParent(pages), reinterpret_cast<POINT*>(&area), 2);
            EXPECT_EQ(
                geometryIn(hwnd, GetParent(pages)),
                (form::Rect{area.left, area.top, area.right - area.left, area.bottom - area.top}));
            continue;
        }
        EXPECT_EQ(GetParent(hwnd), windowOf(control.parentRow));
        const form::Rect at = geometryIn(hwnd, GetParent(hwnd));
        if (control.kind == ControlKind::Label) {
            // Sized to its text, at its place.
            EXPECT_EQ((form::Rect{at.left, at.top}),
                      (form::Rect{control.geometry.left, control.geometry.top}));
            EXPECT_GT(at.width, 0);
            EXPECT_GT(at.height, 0);
        } else {
            EXPECT_EQ(at, control.geometry);
        }
        EXPECT_EQ((styleOf(hwnd) & WS_VISIBLE) != 0, !control.has(form::Hidden));
        // Of the radio pair, the checked button is the tab stop.
        EXPECT_EQ((styleOf(hwnd) & WS_TABSTOP) != 0,
                  control.kind == ControlKind::RadioButton
                      ? SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED
                      : control.tabOrder > 0);
        const bool captioned = control.kind != ControlKind::Edit &&
                               control.kind != ControlKind::Memo &&
                               control.kind != ControlKind::ComboBox;
        if (captioned) {
            EXPECT_EQ(windowTextUtf8(hwnd), control.caption);
        }
    }
    EXPECT_EQ(pagesSeen.size(), 1u);
}

// The font each role asks for, at its height; the family is the one asked for, or (where the
// system lacks it) the nearest that the font mapper gives.
TEST_F(WindowLayout, EveryControlHasItsRolesFont) {
    const auto& rows = form::formLayout();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(rows[row].name);
        if (rows[row].kind == ControlKind::Page) {
            continue; // draws no text: its caption is on its page control's tab
        }
        const auto font =
            reinterpret_cast<HFONT>(SendMessageW(window->control(row), WM_GETFONT, 0, 0));
        ASSERT_NE(font, nullptr);
        LOGFONTW asked{};
        GetObjectW(font, sizeof(asked), &asked);
        const form::Font wanted = form::fontOf(rows[row].font());
        EXPECT_EQ(asked.lfHeight, -wanted.pixelHeight);
        EXPECT_EQ(win32::utf8(asked.lfFaceName), wanted.family);
        EXPECT_EQ(asked.lfPitchAndFamily & 0x3,
                  rows[row].font() == form::FontRole::SettingsEdit ? FIXED_PITCH : VARIABLE_PITCH);
    }
}

// Tab walks the layout's chain, parent by parent, leaving out what is hidden, disabled or on a
// page behind, and of the radio pair all but the checked button.
TEST_F(WindowLayout, TabWalksTheLayoutsChain) {
    const auto& rows = form::formLayout();
    const auto reachable = [&](std::size_t row) {
        for (std::size_t at = row; at != form::WindowRow; at = rows[at].parentRow) {
            if (rows[at].has(form::Hidden) || rows[at].has(form::Disabled)) {
                return false;
            }
            if (rows[at].kind == ControlKind::Page &&
                (styleOf(window->control(at)) & WS_VISIBLE) == 0) {
                return false;
            }
        }
        return rows[row].kind != ControlKind::RadioButton ||
               SendMessageW(window->control(row), BM_GETCHECK, 0, 0) == BST_CHECKED;
    };
    std::vector<std::string> expected;
    for (const std::size_t row : form::windowTabChain()) {
        if (reachable(row)) {
            expected.push_back(rows[row].name);
        }
    }

    std::vector<std::string> walked;
    HWND const first = GetNextDlgTabItem(window->handle(), nullptr, FALSE);
    HWND at = first;
    do {
        const auto row =
            win32::FormControls::rowOf(static_cast<int>(GetWindowLongPtrW(at, GWLP_ID)));
        ASSERT_TRUE(row.has_value());
        walked.push_back(rows[*row].name);
        at = GetNextDlgTabItem(window->handle(), at, FALSE);
    } while (at != first && walked.size() <= rows.size());

    EXPECT_EQ(walked, expected);
}

} // namespace
