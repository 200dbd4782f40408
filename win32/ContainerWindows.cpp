#include "win32/ContainerWindows.h"

#include <optional>

namespace win32 {
namespace {

// The messages a control sends its parent about itself, which the main window handles.
bool isNotification(UINT message) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
        return true;
    default:
        return false;
    }
}

// A container's face: a group box leaves its inside unpainted, and the main window, which clips
// its children, does not paint beneath it.
bool eraseFace(HWND container, UINT message, WPARAM wParam) {
    if (message != WM_ERASEBKGND) {
        return false;
    }
    RECT client{};
    GetClientRect(container, &client);
    FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
    return true;
}

LRESULT toMainWindow(HWND container, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(GetAncestor(container, GA_ROOT), message, wParam, lParam);
}

// What every container does before its own procedure: its controls' notifications go on to the
// main window, and it paints its face. Nothing when the message is neither.
std::optional<LRESULT> containerMessage(HWND container, UINT message, WPARAM wParam,
                                        LPARAM lParam) {
    if (isNotification(message)) {
        return toMainWindow(container, message, wParam, lParam);
    }
    if (eraseFace(container, message, wParam)) {
        return 1;
    }
    return std::nullopt;
}

LRESULT CALLBACK pageProcedure(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto handled = containerMessage(page, message, wParam, lParam)) {
        return *handled;
    }
    return DefWindowProcW(page, message, wParam, lParam);
}

LRESULT CALLBACK forwarding(HWND container, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) {
    if (const auto handled = containerMessage(container, message, wParam, lParam)) {
        return *handled;
    }
    return DefSubclassProc(container, message, wParam, lParam);
}

LRESULT CALLBACK keepingSelection(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR) {
    const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
    return message == WM_GETDLGCODE ? result & ~LRESULT{DLGC_HASSETSEL} : result;
}

LRESULT CALLBACK passingTab(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR) {
    const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
    if (message == WM_GETDLGCODE && wParam == VK_TAB) {
        return result & ~LRESULT{DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE};
    }
    return result;
}

void subclass(HWND control, SUBCLASSPROC procedure) {
    SetWindowSubclass(control, procedure, 0, 0);
}

} // namespace

void registerPageClass() {
    WNDCLASSEXW page{};
    page.cbSize = sizeof(page);
    page.lpfnWndProc = pageProcedure;
    page.hInstance = GetModuleHandleW(nullptr);
    page.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    page.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    page.lpszClassName = PageClassName;
    // Registered again by a second window of the process, which finds it there.
    RegisterClassExW(&page);
}

void forwardNotifications(HWND container) {
    subclass(container, forwarding);
}

void keepSelectionOnTab(HWND edit) {
    subclass(edit, keepingSelection);
}

void passTabOn(HWND edit) {
    subclass(edit, passingTab);
}

} // namespace win32
