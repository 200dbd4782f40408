#include "win32/FormControls.h"

#include "win32/ContainerWindows.h"
#include "win32/Dpi.h"
#include "win32/WideText.h"

#include "form/AccessibleNames.h"
#include "form/TabChain.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace win32 {
namespace {

using form::ControlKind;

constexpr int FirstControlId = 100;

struct WindowClass {
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};

WindowClass classOf(const form::ControlRow& row) {
    switch (row.kind) {
    case ControlKind::GroupBox:
        return {L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    case ControlKind::PageControl:
        return {WC_TABCONTROLW, WS_CLIPSIBLINGS, 0};
    case ControlKind::Page:
        return {PageClassName, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT};
    case ControlKind::Label:
        return {L"STATIC", SS_LEFT, 0};
    case ControlKind::Edit:
        return {L"EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
    case ControlKind::CheckBox:
        return {L"BUTTON", BS_AUTOCHECKBOX, 0};
    case ControlKind::RadioButton:
        return {L"BUTTON", BS_AUTORADIOBUTTON, 0};
    case ControlKind::ComboBox:
        return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0};
    case ControlKind::Button:
        return {L"BUTTON", BS_PUSHBUTTON, 0};
    case ControlKind::Memo:
        return {L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL,
                WS_EX_CLIENTEDGE};
    case ControlKind::ProgressBar:
        return {PROGRESS_CLASSW, 0, 0};
    }
    throw std::logic_error("a control of no known kind: " + row.name);
}

// The row whose window holds this row's: a page's is its page control's own parent.
std::size_t windowParentOf(std::size_t row) {
    const auto& rows = form::formLayout();
    const std::size_t parent = rows[row].parentRow;
    return rows[row].kind == ControlKind::Page ? rows[parent].parentRow : parent;
}

// The children of a window (a row, or form::WindowRow) from the top of the stack down: the tab
// chain, each control after the label that names it and each page control followed by its
// pages; then the rest in the order they were made.
std::vector<std::size_t> stackOf(std::size_t parent) {
    const auto& rows = form::formLayout();
    std::vector<std::size_t> stack;
    const auto add = [&](std::size_t row) {
        if (std::ranges::find(stack, row) != stack.end()) {
            return;
        }
        for (const form::AccessibleName& named : form::accessibleNames()) {
            if (named.control == row && named.label && windowParentOf(*named.label) == parent) {
                stack.push_back(*named.label);
            }
        }
        stack.push_back(row);
        if (rows[row].kind == ControlKind::PageControl) {
            for (const std::size_t page : form::pagesOf(row)) {
                stack.push_back(page);
            }
        }
    };
    for (const std::size_t row : form::tabOrderOf(parent)) {
        add(row);
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (windowParentOf(row) == parent && rows[row].kind != ControlKind::Page) {
            add(row);
        }
    }
    return stack;
}

HWND create(const form::ControlRow& row, std::size_t index, HWND parent) {
    const WindowClass windowClass = classOf(row);
    DWORD style = WS_CHILD | windowClass.style;
    if (!row.has(form::Hidden) && row.kind != ControlKind::Page) {
        style |= WS_VISIBLE;
    }
    if (row.has(form::Disabled)) {
        style |= WS_DISABLED;
    }
    if (row.tabOrder > 0) {
        style |= WS_TABSTOP;
    }
    const std::wstring caption = row.kind == ControlKind::Page ? L"" : wide(row.caption);
    HWND const window = CreateWindowExW(
        windowClass.exStyle, windowClass.name, caption.c_str(), style, 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(FormControls::idOf(index))),
        GetModuleHandleW(nullptr), nullptr);
    if (!window) {
        throw std::runtime_error("the window's control " + row.name + " cannot be made");
    }
    return window;
}

// What a kind needs once it exists: its entries, its range, its tab, its own keys.
void prepare(const form::ControlRow& row, HWND window, HWND parent) {
    switch (row.kind) {
    case ControlKind::GroupBox:
        forwardNotifications(window);
        break;
    case ControlKind::Page: {
        const std::wstring caption = wide(row.caption);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<wchar_t*>(caption.c_str());
        const int count = static_cast<int>(SendMessageW(parent, TCM_GETITEMCOUNT, 0, 0));
        SendMessageW(parent, TCM_INSERTITEMW, static_cast<WPARAM>(count),
                     reinterpret_cast<LPARAM>(&item));
        break;
    }
    case ControlKind::Edit:
        // Any length is accepted; encode decides how much of it reaches the image.
        SendMessageW(window, EM_SETLIMITTEXT, 0, 0);
        if (row.has(form::KeepSelection)) {
            keepSelectionOnTab(window);
        }
        break;
    case ControlKind::Memo:
        SendMessageW(window, EM_SETLIMITTEXT, 0, 0);
        passTabOn(window);
        break;
    case ControlKind::ComboBox:
        for (const std::string& entry : form::listItems(row)) {
            const std::wstring text = wide(entry);
            SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        break;
    case ControlKind::ProgressBar:
        SendMessageW(window, PBM_SETRANGE32, 0, form::ProgressMaximum);
        break;
    default:
        break;
    }
}

// A drop-down list's window is its closed box; the height it is given beyond that is its list's,
// opened. The box's height follows its item height, which is set so that the box has the
// layout's height.
constexpr int OpenListHeight = 200;

void placeList(HWND list, const RECT& at, UINT dpi) {
    const int height = at.bottom - at.top;
    MoveWindow(list, at.left, at.top, at.right - at.left, height + scaled(OpenListHeight, dpi),
               TRUE);
    // How the box's height follows the item height differs between systems (the first change
    // of it can add the box's padding, and the height read back need not be the one set):
    // measured after each change, it settles within a few.
    auto itemHeight = static_cast<int>(SendMessageW(list, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    for (int tries = 0; tries < 4; ++tries) {
        RECT box{};
        GetWindowRect(list, &box);
        const int off = height - (box.bottom - box.top);
        if (off == 0 || itemHeight + off <= 0) {
            break;
        }
        itemHeight += off;
        SendMessageW(list, CB_SETITEMHEIGHT, WPARAM(-1), itemHeight);
    }
}

RECT windowRectIn(HWND window, HWND parent) {
    RECT rect{};
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

} // namespace

int FormControls::idOf(std::size_t row) {
    return FirstControlId + static_cast<int>(row);
}

std::optional<std::size_t> FormControls::rowOf(int id) {
    if (id < FirstControlId || id >= FirstControlId + static_cast<int>(form::formLayout().size())) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(id - FirstControlId);
}

FormControls::FormControls(HWND window, UINT dpi) {
    registerPageClass();
    const auto& rows = form::formLayout();
    windows_.reserve(rows.size());
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::size_t parentRow = windowParentOf(row);
        HWND const parent = parentRow == form::WindowRow ? window : windows_[parentRow];
        HWND const control = create(rows[row], row, parent);
        windows_.push_back(control);
        prepare(rows[row], control,
                rows[row].kind == ControlKind::Page ? windows_[rows[row].parentRow] : parent);
    }

    // The stacking that the dialog keys walk, parent by parent.
    for (std::size_t parent = 0; parent <= rows.size(); ++parent) {
        const std::size_t parentRow = parent == rows.size() ? form::WindowRow : parent;
        HWND previous = HWND_TOP;
        for (const std::size_t row : stackOf(parentRow)) {
            SetWindowPos(windows_[row], previous, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            previous = windows_[row];
        }
    }
    // The first of each radio group starts its group.
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].kind == ControlKind::RadioButton) {
            const std::size_t parent = rows[row].parentRow;
            const std::vector<std::size_t> stack = stackOf(parent);
            const auto first = std::ranges::find_if(stack, [&](std::size_t sibling) {
                return rows[sibling].kind == ControlKind::RadioButton;
            });
            if (*first == row) {
                SetWindowLongPtrW(windows_[row], GWL_STYLE,
                                  GetWindowLongPtrW(windows_[row], GWL_STYLE) | WS_GROUP);
            }
        }
    }
    place(dpi);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].kind == ControlKind::PageControl) {
            showSelectedPage(row);
        }
    }
}

void FormControls::place(UINT dpi) {
    const auto& rows = form::formLayout();
    WindowFonts fonts(dpi);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SendMessageW(windows_[row], WM_SETFONT,
                     reinterpret_cast<WPARAM>(fonts.of(rows[row].font())), TRUE);
    }
    // The fonts of the last DPI go only now, when no control holds them any more.
    fonts_ = std::move(fonts);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const form::ControlRow& control = rows[row];
        if (control.kind == ControlKind::Page) {
            // Over the display area of its control, which depends on the tabs' font.
            HWND const pages = windows_[control.parentRow];
            RECT area{};
            GetClientRect(pages, &area);
            SendMessageW(pages, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
            MapWindowPoints(pages, GetParent(pages), reinterpret_cast<POINT*>(&area), 2);
            MoveWindow(windows_[row], area.left, area.top, area.right - area.left,
                       area.bottom - area.top, TRUE);
            continue;
        }
        const RECT at = scaled(control.geometry, dpi);
        if (control.kind == ControlKind::ComboBox) {
            placeList(windows_[row], at, dpi);
        } else if (control.kind == ControlKind::Label) {
            // Sized to its text in the font it has, which may be wider than the layout's.
            const WindowDC dc(windows_[row], fonts_->of(control.font()));
            const std::wstring text = wide(control.caption);
            RECT size{};
            DrawTextW(dc.get(), text.c_str(), -1, &size, DT_CALCRECT | DT_SINGLELINE);
            MoveWindow(windows_[row], at.left, at.top, size.right, size.bottom, TRUE);
        } else {
            MoveWindow(windows_[row], at.left, at.top, at.right - at.left, at.bottom - at.top,
                       TRUE);
        }
    }

    // Where a control made later lies over one made before it but stacked above it, the earlier
    // one leaves that part to it, as in the layout, where the later one is drawn on top.
    for (std::size_t parent = 0; parent <= rows.size(); ++parent) {
        const std::vector<std::size_t> stack =
            stackOf(parent == rows.size() ? form::WindowRow : parent);
        for (auto above = stack.begin(); above != stack.end(); ++above) {
            HWND const window = windows_[*above];
            HWND const holder = GetParent(window);
            const RECT own = windowRectIn(window, holder);
            RegionHandle region(CreateRectRgn(0, 0, own.right - own.left, own.bottom - own.top));
            bool cut = false;
            for (auto below = std::next(above); below != stack.end(); ++below) {
                RECT overlap{};
                const RECT other = windowRectIn(windows_[*below], holder);
                // Pages share one place, and only one is shown at a time.
                const bool pages = rows[*above].kind == ControlKind::Page &&
                                   rows[*below].kind == ControlKind::Page;
                if (*below > *above && !pages && IntersectRect(&overlap, &own, &other)) {
                    const RegionHandle hole(
                        CreateRectRgn(overlap.left - own.left, overlap.top - own.top,
                                      overlap.right - own.left, overlap.bottom - own.top));
                    CombineRgn(region.get(), region.get(), hole.get(), RGN_DIFF);
                    cut = true;
                }
            }
            // The window takes the region over.
            SetWindowRgn(window, cut ? region.release() : nullptr, TRUE);
        }
    }
}

void FormControls::showSelectedPage(std::size_t pageControl) {
    const auto selected =
        static_cast<std::size_t>(SendMessageW(windows_.at(pageControl), TCM_GETCURSEL, 0, 0));
    const std::vector<std::size_t> pages = form::pagesOf(pageControl);
    for (std::size_t index = 0; index < pages.size(); ++index) {
        ShowWindow(windows_[pages[index]], index == selected ? SW_SHOW : SW_HIDE);
    }
}

} // namespace win32
